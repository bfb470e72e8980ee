// The Password & Security tab: the password change, then the second factor.
import { useLingui } from '@lingui/react/macro';
import { useState, type FormEvent } from 'react';
import { Button } from '../../../components/Button';
import { PasswordField } from '../../../components/Field';
import { toast } from '../../../components/Toast';
import { changePassword } from './api';
import { PASSWORD_RULES, passwordFailureText, passwordFormError, type PasswordFields } from './password';
import { TwoFactorBox } from './TwoFactorBox';
import './security.css';

const EMPTY: PasswordFields = { currentPassword: '', newPassword: '', confirmPassword: '' };

function PasswordBox() {
  const { t } = useLingui();
  const [fields, setFields] = useState(EMPTY);
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const set = (key: keyof PasswordFields) => (value: string) => {
    setFields((current) => ({ ...current, [key]: value }));
    setError(null);
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const invalid = passwordFormError(fields);
    if (invalid) {
      setError(invalid);
      return;
    }
    setSending(true);
    const outcome = await changePassword(fields.currentPassword, fields.newPassword);
    setSending(false);
    if (outcome.ok) {
      toast.success(t`Password updated successfully!`);
      setFields(EMPTY);
      return;
    }
    setError(passwordFailureText(outcome.code, outcome.message));
  };
  const filled = fields.currentPassword && fields.newPassword && fields.confirmPassword;
  return (
    <section className="vn-security-box" aria-labelledby="vn-security-password">
      <h3 id="vn-security-password">{t`Change Password`}</h3>
      <form onSubmit={(event) => void submit(event)}>
        <PasswordField
          label={t`Current Password`}
          placeholder={t`Enter your current password`}
          autoComplete="current-password"
          value={fields.currentPassword}
          onChange={(event) => set('currentPassword')(event.target.value)}
        />
        <PasswordField
          label={t`New Password`}
          placeholder={t`Enter your new password`}
          autoComplete="new-password"
          value={fields.newPassword}
          onChange={(event) => set('newPassword')(event.target.value)}
        />
        <PasswordField
          label={t`Confirm New Password`}
          placeholder={t`Confirm your new password`}
          autoComplete="new-password"
          value={fields.confirmPassword}
          onChange={(event) => set('confirmPassword')(event.target.value)}
        />
        <div className="vn-security-rules">
          <h4>{t`Password Requirements`}</h4>
          <ul>
            {PASSWORD_RULES.map((rule) => {
              const met = rule.test(fields.newPassword);
              return (
                <li key={rule.label()} className={met ? 'is-met' : ''} data-met={met}>
                  {rule.label()}
                </li>
              );
            })}
          </ul>
        </div>
        {error && (
          <p className="vn-security-error" role="alert">
            {error}
          </p>
        )}
        <Button type="submit" variant="primary" disabled={!filled || sending}>
          {sending ? t`Updating...` : t`Update Password`}
        </Button>
      </form>
    </section>
  );
}

export function PasswordSecurity() {
  return (
    <div className="vn-security">
      <PasswordBox />
      <TwoFactorBox />
    </div>
  );
}
