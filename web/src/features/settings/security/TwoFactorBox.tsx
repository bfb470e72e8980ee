// The second factor: status, enrolment with a QR code drawn here (the secret never leaves the
// page), recovery codes and removal.
import { useLingui } from '@lingui/react/macro';
import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { Button } from '../../../components/Button';
import { Field } from '../../../components/Field';
import { toast } from '../../../components/Toast';
import { createLogger } from '../../../lib/logger';
import { useAuthStore } from '../../auth';
import { confirmTotp, enrollTotp, mentions, totpStatus, type TotpStatus } from './api';
import { DisableDialog, RegenerateDialog } from './CodeDialogs';
import { authenticatorInput } from './codes';
import { RecoveryCodesDialog } from './RecoveryCodesDialog';

const logger = createLogger('TwoFactor');

interface Enrolment {
  secret: string;
  qr: string;
}

async function qrImage(uri: string): Promise<string> {
  const { toDataURL } = await import('qrcode');
  return toDataURL(uri, { width: 256, margin: 2, color: { dark: '#000000', light: '#FFFFFF' } });
}

function RecoveryBox({ remaining, onRegenerate }: { remaining: number | null; onRegenerate: () => void }) {
  const { t } = useLingui();
  return (
    <div className="vn-security-recovery">
      <h4>{t`Recovery codes`}</h4>
      <p>{t`One-time codes to sign in if you lose your authenticator.`}</p>
      {remaining !== null && (
        <p className="vn-security-remaining">
          {remaining} {remaining === 1 ? t`code left` : t`codes left`}
        </p>
      )}
      {remaining !== null && remaining <= 2 && (
        <p className="vn-security-warning" role="status">
          {t`You're running low on recovery codes. Generate a new set so you don't get locked out.`}
        </p>
      )}
      <Button onClick={onRegenerate}>{t`Generate new recovery codes`}</Button>
    </div>
  );
}

export function TwoFactorBox() {
  const { t } = useLingui();
  const [status, setStatus] = useState<TotpStatus>({ enabled: false, recoveryCodesRemaining: null });
  const [enrolment, setEnrolment] = useState<Enrolment | null>(null);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [codes, setCodes] = useState<string[] | null>(null);
  const [dialog, setDialog] = useState<'disable' | 'regenerate' | null>(null);
  const profile = useAuthStore((store) => store.user);

  const refresh = useCallback(async () => {
    const outcome = await totpStatus();
    if (outcome.ok) setStatus(outcome.value);
    else logger.warn('Reading the two-factor status failed:', outcome.message);
  }, []);
  // Read on opening and again whenever the signed-in profile is (re)loaded: a profile fetched after
  // sign-in, or one changed elsewhere, may come with a different second-factor state.
  useEffect(() => {
    if (profile) void refresh();
  }, [refresh, profile]);

  const startEnrolment = async () => {
    setBusy(true);
    setError(null);
    const outcome = await enrollTotp();
    if (!outcome.ok) {
      setBusy(false);
      if (mentions(outcome, 'already')) {
        toast.success(t`Two-factor authentication is already enabled.`);
        void refresh();
      } else {
        setError(t`Failed to enable 2FA. Please try again.`);
      }
      return;
    }
    try {
      setEnrolment({ secret: outcome.value.secret, qr: await qrImage(outcome.value.uri) });
    } catch (failure) {
      logger.error('Drawing the QR code failed:', failure);
      setError(t`Failed to enable 2FA. Please try again.`);
    }
    setBusy(false);
  };

  const cancel = () => {
    setEnrolment(null);
    setCode('');
    setError(null);
  };

  const confirm = async (event: FormEvent) => {
    event.preventDefault();
    if (code.length !== 6) {
      setError(t`Please enter a valid 6-digit code`);
      return;
    }
    setBusy(true);
    const outcome = await confirmTotp(code);
    setBusy(false);
    if (!outcome.ok) {
      setError(
        mentions(outcome, 'invalid')
          ? t`Invalid verification code. Please try again.`
          : t`Failed to enable 2FA. Please try again.`,
      );
      return;
    }
    cancel();
    if (outcome.value.length > 0) {
      setStatus({ enabled: true, recoveryCodesRemaining: outcome.value.length });
      setCodes(outcome.value);
      toast.success(t`2FA enabled! Save your recovery codes.`);
    } else {
      setStatus((current) => ({ ...current, enabled: true }));
      toast.success(t`2FA enabled successfully!`);
    }
  };

  return (
    <section className="vn-security-box" aria-labelledby="vn-security-2fa">
      <header className="vn-security-box-head">
        <div>
          <h3 id="vn-security-2fa">{t`Two-Factor Authentication`}</h3>
          <p>{t`Add an extra layer of security to your account`}</p>
        </div>
        <span className={`vn-security-badge ${status.enabled ? 'is-on' : ''}`}>
          {status.enabled ? t`Enabled` : t`Disabled`}
        </span>
        <button type="button" className="vn-security-icon-button" title={t`Refresh status`} aria-label={t`Refresh status`} onClick={() => void refresh()}>
          ↻
        </button>
      </header>
      {status.enabled ? (
        <>
          <p>{t`2FA is currently protecting your account`}</p>
          <RecoveryBox remaining={status.recoveryCodesRemaining} onRegenerate={() => setDialog('regenerate')} />
          <Button variant="danger" onClick={() => setDialog('disable')}>{t`Disable 2FA`}</Button>
        </>
      ) : enrolment ? (
        <form className="vn-security-enrol" onSubmit={(event) => void confirm(event)}>
          <p>{t`Scan with your authenticator app`}</p>
          <img src={enrolment.qr} width={256} height={256} alt={t`QR code for your authenticator app`} />
          <p>
            {t`Or enter manually: `}
            <code className="vn-security-secret">{enrolment.secret}</code>
          </p>
          <Field
            label={t`Verification Code`}
            value={code}
            placeholder="000000"
            inputMode="numeric"
            autoComplete="one-time-code"
            onChange={(event) => {
              setCode(authenticatorInput(event.target.value));
              setError(null);
            }}
          />
          <div className="vn-security-actions">
            <Button type="button" onClick={cancel}>{t`Cancel`}</Button>
            <Button type="submit" variant="primary" disabled={code.length !== 6 || busy}>{t`Verify & Enable`}</Button>
          </div>
        </form>
      ) : (
        <Button variant="primary" disabled={busy} onClick={() => void startEnrolment()}>
          {busy ? t`Setting up...` : t`Enable 2FA`}
        </Button>
      )}
      {error && (
        <p className="vn-security-error" role="alert">
          {error}
        </p>
      )}
      {codes && <RecoveryCodesDialog codes={codes} onDone={() => setCodes(null)} />}
      {dialog === 'regenerate' && (
        <RegenerateDialog
          onClose={() => setDialog(null)}
          onCodes={(fresh) => {
            setDialog(null);
            setStatus((current) => ({ ...current, recoveryCodesRemaining: fresh.length }));
            setCodes(fresh);
          }}
        />
      )}
      {dialog === 'disable' && (
        <DisableDialog
          onClose={() => setDialog(null)}
          onDisabled={() => {
            setDialog(null);
            setStatus({ enabled: false, recoveryCodesRemaining: null });
          }}
        />
      )}
    </section>
  );
}
