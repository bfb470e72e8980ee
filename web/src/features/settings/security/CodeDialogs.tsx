// The two dialogs that ask for a code: new recovery codes, and turning the second factor off.
import { useLingui } from '@lingui/react/macro';
import { useState, type FormEvent } from 'react';
import { Button } from '../../../components/Button';
import { Field } from '../../../components/Field';
import { toast } from '../../../components/Toast';
import { disableTotp, mentions, regenerateRecoveryCodes } from './api';
import { authenticatorInput, backupCodeInput } from './codes';
import { Modal } from './Modal';

export function RegenerateDialog({ onClose, onCodes }: { onClose: () => void; onCodes: (codes: string[]) => void }) {
  const { t } = useLingui();
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy) return;
    if (code.length !== 6) {
      setError(t`Please enter a valid 6-digit code`);
      return;
    }
    setBusy(true);
    const outcome = await regenerateRecoveryCodes(code);
    setBusy(false);
    if (outcome.ok && outcome.value.length > 0) {
      onCodes(outcome.value);
      toast.success(t`New recovery codes generated. Old codes no longer work.`);
      return;
    }
    setError(
      !outcome.ok && mentions(outcome, 'invalid')
        ? t`Invalid authenticator code. Please try again.`
        : t`Couldn't regenerate recovery codes. Please try again.`,
    );
  };
  return (
    <Modal title={t`Generate new recovery codes`} onDismiss={onClose}>
      <form onSubmit={(event) => void submit(event)}>
        <p>{t`This invalidates your existing recovery codes. Enter your authenticator code to confirm.`}</p>
        <Field
          label={t`Authenticator Code`}
          value={code}
          placeholder="000000"
          inputMode="numeric"
          autoComplete="one-time-code"
          data-autofocus
          error={error ?? undefined}
          onChange={(event) => {
            setCode(authenticatorInput(event.target.value));
            setError(null);
          }}
        />
        <div className="vn-security-actions">
          <Button type="button" onClick={onClose}>{t`Cancel`}</Button>
          <Button type="submit" variant="primary" disabled={code.length !== 6 || busy}>
            {busy ? t`Generating…` : t`Generate`}
          </Button>
        </div>
      </form>
    </Modal>
  );
}

export function DisableDialog({ onClose, onDisabled }: { onClose: () => void; onDisabled: () => void }) {
  const { t } = useLingui();
  const [backup, setBackup] = useState(false);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (!code) {
      setError(t`Authenticator code is required to disable 2FA`);
      return;
    }
    setBusy(true);
    const outcome = await disableTotp(code);
    setBusy(false);
    if (outcome.ok) {
      toast.success(t`2FA disabled successfully!`);
      onDisabled();
      return;
    }
    setError(
      mentions(outcome, 'invalid')
        ? t`Invalid authenticator code. Please try again.`
        : t`Failed to disable 2FA. Please try again.`,
    );
  };
  const switchMode = () => {
    setBackup(!backup);
    setCode('');
    setError(null);
  };
  return (
    <Modal title={t`Disable two-factor authentication`} onDismiss={onClose}>
      <form onSubmit={(event) => void submit(event)}>
        <p>
          {backup
            ? t`Enter one of your backup codes to disable two-factor authentication.`
            : t`Enter your authenticator code to disable two-factor authentication.`}
        </p>
        <Field
          key={backup ? 'backup' : 'authenticator'}
          label={backup ? t`Backup Code` : t`Authenticator Code`}
          value={code}
          placeholder={backup ? 'XXXXXXXX-XXXXXXXX' : '000000'}
          inputMode={backup ? 'text' : 'numeric'}
          autoComplete="one-time-code"
          data-autofocus
          error={error ?? undefined}
          onChange={(event) => {
            setCode(backup ? backupCodeInput(event.target.value) : authenticatorInput(event.target.value));
            setError(null);
          }}
        />
        <Button type="button" variant="link" onClick={switchMode}>
          {backup ? t`Use your authenticator app instead` : t`Lost your authenticator? Use a backup code`}
        </Button>
        <div className="vn-security-actions">
          <Button type="button" onClick={onClose}>{t`Cancel`}</Button>
          <Button type="submit" variant="danger" disabled={!code || busy}>
            {busy ? t`Disabling...` : t`Disable 2FA`}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
