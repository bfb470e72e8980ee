// Asks for the current password before the e-mail address changes.
import { useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import { Button } from '../../../components/Button';
import { PasswordField } from '../../../components/Field';
import { Modal } from '../../../components/Modal';
import { changeEmail, failureOf } from './api';
import { emailChangeFailure } from './rules';

export function EmailChangeDialog({ userId, newEmail, onCancel, onChanged }: {
  userId: string;
  newEmail: string;
  onCancel: () => void;
  onChanged: () => void;
}) {
  const { t } = useLingui();
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const failureText = (cause: unknown) => {
    const { message, code } = failureOf(cause);
    const failure = emailChangeFailure(message, code);
    if (failure.kind === 'password') return t`Incorrect password. Please try again.`;
    if (failure.kind === 'email') {
      const detail = failure.detail ?? t`Please check if the email is already in use.`;
      return t`Email update failed: ${detail}`;
    }
    return t`Failed to update email. Please try again.`;
  };

  const confirm = async () => {
    if (saving) return;
    if (password.trim() === '') {
      setError(t`Password is required`);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await changeEmail(userId, newEmail, password);
      onChanged();
    } catch (cause) {
      setError(failureText(cause));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title={t`Confirm Password`} onClose={onCancel}>
      <p>{t`To update your email address, please enter your current password for security verification.`}</p>
      <PasswordField
        label={t`Current Password`}
        placeholder={t`Enter your password`}
        autoFocus
        value={password}
        error={error ?? undefined}
        onChange={(event) => setPassword(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            void confirm();
          }
        }}
      />
      <div className="vn-dialog-actions">
        <Button onClick={onCancel}>{t`Cancel`}</Button>
        <Button variant="primary" disabled={saving || password.trim() === ''} onClick={() => void confirm()}>
          {saving ? t`Updating...` : t`Confirm`}
        </Button>
      </div>
    </Modal>
  );
}
