import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState } from 'react';
import { Link, useLocation, useNavigate, useSearchParams } from 'react-router';
import { Button } from '../../../components/Button';
import { Field, PasswordField } from '../../../components/Field';
import { toast } from '../../../components/Toast';
import { clock, type TimerHandle } from '../../../lib/clock';
import { createLogger } from '../../../lib/logger';
import { authPost } from '../authPost';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { useAuthStore, type AccountPendingDeletion } from '..';
import { AuthLayout, Notice } from '../../../components/AuthLayout';
import { filterCode, isCodeValid } from './forms';
import { useSignInForm } from './signInForm';
import { judgeReturnTo } from './redirect';
import { errorText } from '../../../lib/result';

const logger = createLogger('Login');
export const REDIRECT_DELAY_MS = 2_000;
export const RESEND_COOLDOWN_S = 60;

// A sign-in swaps the signed-out routes for the signed-in ones, which mounts this page afresh;
// the flag keeps that new mount from starting a second redirect.
let handingOff = false;

type Panel =
  | { kind: 'form' }
  | { kind: 'second-factor'; email: string; password: string }
  | { kind: 'verify'; email: string }
  | { kind: 'deletion'; record: AccountPendingDeletion };

function deletionTime(value: string): string {
  const date = new Date(value);
  if (value === '' || Number.isNaN(date.getTime())) return value;
  return date.toLocaleString(undefined, { dateStyle: 'long', timeStyle: 'short' });
}

function VerifyPanel({ email }: { email: string }) {
  const { t } = useLingui();
  const [left, setLeft] = useState(0);
  const [sending, setSending] = useState(false);
  const timer = useRef<TimerHandle | null>(null);
  useEffect(() => () => {
    if (timer.current) clock.clearTimeout(timer.current);
  }, []);
  const tick = (seconds: number) => {
    setLeft(seconds);
    if (seconds > 0) timer.current = clock.setTimeout(() => tick(seconds - 1), 1_000);
  };
  const resend = async () => {
    setSending(true);
    try {
      const answer = await authPost(API_ENDPOINTS.AUTH_RESEND_VERIFICATION, { email });
      if (answer.success === false || answer.error) throw new Error(answer.message ?? answer.error);
      toast.success(t`Verification email sent. Check your inbox.`);
      tick(RESEND_COOLDOWN_S);
    } catch (error) {
      logger.error('Resend verification failed:', error);
      toast.error(t`Couldn't send verification email. Try again in a moment.`);
    } finally {
      setSending(false);
    }
  };
  return (
    <Notice kind="info">
      <h2>
        <Trans>Verify your email to continue</Trans>
      </h2>
      <p>
        <Trans>We sent a verification link to</Trans> <strong>{email}</strong>.{' '}
        <Trans>Click it to activate your account, then sign in.</Trans>
      </p>
      <Button size="sm" onClick={resend} busy={sending} disabled={left > 0} className="auth-notice-action">
        {sending ? t`Sending...` : left > 0 ? t`Resend in ${left}s` : t`Resend verification email`}
      </Button>
    </Notice>
  );
}

function DeletionPanel({
  record,
  onClose,
  onRestored,
}: {
  record: AccountPendingDeletion;
  onClose: () => void;
  onRestored: () => void;
}) {
  const { t } = useLingui();
  const restoreAccount = useAuthStore((s) => s.restoreAccount);
  const [busy, setBusy] = useState(false);
  const when = deletionTime(record.hardDeleteAt);
  const restore = async () => {
    setBusy(true);
    try {
      if (await restoreAccount(record.restoreToken)) {
        toast.success(t`Account restored. Welcome back.`);
        onRestored();
      } else {
        toast.success(t`Account restored. Please sign in again.`);
        onClose();
      }
    } catch (error) {
      toast.error(errorText(error, t`Couldn't restore your account.`));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="auth-header">
      <h1 className="auth-heading">
        <Trans>Your account is pending deletion</Trans>
      </h1>
      <p className="auth-subtitle">
        <Trans>It will be permanently deleted on</Trans> {when}.
      </p>
      <p className="auth-subtitle">
        <Trans>
          Restore now to cancel the deletion and get back to your account. All your servers, friends, and messages are
          still waiting for you — nothing has been removed yet.
        </Trans>
      </p>
      <div className="auth-actions">
        <Button onClick={onClose} disabled={busy}>
          <Trans>Keep deletion</Trans>
        </Button>
        <Button variant="primary" onClick={restore} busy={busy}>
          {busy ? t`Restoring…` : t`Restore account`}
        </Button>
      </div>
    </section>
  );
}

function SecondFactor({
  email,
  password,
  onBack,
  onDeletion,
  onSuccess,
}: {
  email: string;
  password: string;
  onBack: () => void;
  onDeletion: (record: AccountPendingDeletion) => void;
  onSuccess: () => void;
}) {
  const { t } = useLingui();
  const completeMFALogin = useAuthStore((s) => s.completeMFALogin);
  const [backup, setBackup] = useState(false);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    if (!isCodeValid(code)) return;
    if (!email || !password) {
      toast.error(t`Session expired. Please log in again.`);
      onBack();
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const result = await completeMFALogin(email, password, '', code.trim());
      if (result === true) onSuccess();
      else if (result && typeof result === 'object' && 'accountPendingDeletion' in result) onDeletion(result);
      else setError(t`Failed to complete login. Please try again.`);
    } catch (thrown) {
      logger.error('[2FA] Error:', thrown);
      const message = errorText(thrown, '');
      if (/Invalid|invalid/.test(message)) {
        setError(t`Invalid authenticator code. Please try again.`);
      } else if (message.includes('expired')) {
        toast.error(t`Verification code expired. Please try logging in again.`);
        onBack();
      } else {
        const detail = message || t`Unknown error`;
        setError(t`2FA verification failed` + ': ' + detail);
      }
    } finally {
      setBusy(false);
    }
  };
  return (
    <>
      <h2 className="auth-subheading">
        <Trans>Two-factor authentication</Trans>
      </h2>
      <p className="auth-subtitle">
        {backup ? t`Enter one of your saved backup codes to finish signing in.` : t`One more step to finish signing in.`}
      </p>
      {error && <Notice kind="error">{error}</Notice>}
      <form className="auth-form" onSubmit={submit} noValidate>
        <Field
          label={backup ? t`Backup Code` : t`Authenticator Code`}
          hint={backup ? t`Each backup code works once.` : t`Enter the 6-digit code from your authenticator app.`}
          name="code"
          autoComplete="one-time-code"
          inputMode={backup ? 'text' : 'numeric'}
          value={code}
          onChange={(event) => setCode(filterCode(event.target.value, backup))}
          autoFocus
        />
        <div className="auth-actions">
          <Button onClick={onBack}>
            <Trans>Back</Trans>
          </Button>
          <Button type="submit" variant="primary" busy={busy} disabled={!isCodeValid(code)}>
            {busy ? t`Verifying...` : t`Verify`}
          </Button>
        </div>
        <Button
          variant="link"
          className="auth-switch-link"
          onClick={() => {
            setBackup(!backup);
            setCode('');
          }}
        >
          {backup ? t`Use your authenticator app instead` : t`Lost your authenticator? Use a backup code`}
        </Button>
      </form>
    </>
  );
}

export default function Login() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const location = useLocation();
  const [params] = useSearchParams();
  const returnTo = params.get('return_to');
  const { login, resetError, isAuthenticated, isLoading } = useAuthStore((s) => ({
    login: s.login,
    resetError: s.resetError,
    isAuthenticated: s.isAuthenticated,
    isLoading: s.isLoading,
  }));
  const [panel, setPanel] = useState<Panel>({ kind: 'form' });
  const [error, setError] = useState<string | null>(null);
  const [successMessage, setSuccessMessage] = useState<string | null>(() => {
    const state = location.state as { successMessage?: unknown } | null;
    return typeof state?.successMessage === 'string' ? state.successMessage : null;
  });
  // The address just registered, so the visitor only types the password.
  const [carriedEmail] = useState(() => {
    const state = location.state as { email?: unknown } | null;
    return typeof state?.email === 'string' ? state.email : '';
  });
  // Pages that send a visitor to sign in first (an invitation) name where to come back to.
  const [stateReturnUrl] = useState<string | null>(() => {
    const state = location.state as { returnUrl?: unknown } | null;
    return typeof state?.returnUrl === 'string' ? state.returnUrl : null;
  });
  const returnTarget = returnTo ?? stateReturnUrl;
  const { register, handleSubmit, errors, isSubmitting } = useSignInForm({ email: carriedEmail, password: '' });

  useEffect(() => {
    resetError();
    // The success message shows once: a reload or a return to this entry does not repeat it.
    if (successMessage || carriedEmail) navigate(location.pathname + location.search, { replace: true, state: null });
    // Only on entry.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A page that signs the user out may send its message once this page already shows (the signed-out
  // routes draw at once): it shows then, once, as on entry.
  const entryState = useRef(location.state);
  useEffect(() => {
    if (location.state === entryState.current) return;
    const state = location.state as { successMessage?: unknown } | null;
    if (typeof state?.successMessage !== 'string') return;
    setSuccessMessage(state.successMessage);
    navigate(location.pathname + location.search, { replace: true, state: null });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [location.state]);

  const redirectTo = (target: string, failureText: string) => {
    handingOff = true;
    try {
      const verdict = judgeReturnTo(target);
      if (verdict.kind === 'blocked') {
        toast.error(t`Redirect blocked: untrusted destination`);
        handingOff = false;
        navigate('/', { replace: true });
        return;
      }
      toast.info(t`Redirecting to authorization...`);
      clock.setTimeout(() => {
        handingOff = false;
        navigate(verdict.path, { replace: true });
      }, REDIRECT_DELAY_MS);
    } catch (thrown) {
      handingOff = false;
      logger.error('OAuth redirect error:', thrown);
      toast.error(failureText);
      navigate('/', { replace: true });
    }
  };

  // Already signed in with somewhere to return to: go at once.
  useEffect(() => {
    if (!isAuthenticated || isLoading || !returnTo || handingOff) return;
    redirectTo(returnTo, t`Authentication error during OAuth redirect`);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isAuthenticated, isLoading]);

  const succeed = () => {
    toast.success(t`Login successful!`);
    if (!returnTarget) navigate('/', { replace: true });
    else redirectTo(returnTarget, t`Authentication successful, but failed to redirect to OAuth`);
  };

  const submit = handleSubmit(async ({ email, password }) => {
    setError(null);
    setSuccessMessage(null);
    // A sign-in flips the session at once; the entry redirect must not run before the success step.
    handingOff = true;
    try {
      const result = await login(email, password);
      handingOff = false;
      if (result === true) succeed();
      else if (result === false) {
        setError(t`Login failed. Please check your credentials.`);
      } else if ('accountPendingDeletion' in result) setPanel({ kind: 'deletion', record: result });
      else if ('emailNotVerified' in result) setPanel({ kind: 'verify', email: result.email });
      else setPanel({ kind: 'second-factor', email: result.email, password: result.password });
    } catch (thrown) {
      handingOff = false;
      setError(errorText(thrown, t`An error occurred during login.`));
    }
  });

  if (panel.kind === 'deletion') {
    return (
      <AuthLayout>
        <DeletionPanel
          record={panel.record}
          onClose={() => setPanel({ kind: 'form' })}
          onRestored={() => navigate('/', { replace: true })}
        />
      </AuthLayout>
    );
  }

  const secondFactor = panel.kind === 'second-factor';
  const heading = secondFactor ? t`Verify it's you.` : t`Welcome back.`;
  const subtitle = secondFactor
    ? t`Pop open your authenticator app and grab the code.`
    : returnTo
      ? t`Sign in to authorize this application.`
      : t`The door's still unlocked. Come on in.`;

  return (
    <AuthLayout heading={heading} subtitle={subtitle}>
      {returnTo && !secondFactor && (
        <span className="auth-chip">
          <Trans>Redirected from an OAuth application</Trans>
        </span>
      )}
      {error ? (
        <Notice kind="error">{error}</Notice>
      ) : panel.kind === 'verify' ? (
        <VerifyPanel email={panel.email} />
      ) : (
        successMessage && <Notice kind="success">{successMessage}</Notice>
      )}
      {secondFactor ? (
        <SecondFactor
          email={panel.email}
          password={panel.password}
          onBack={() => setPanel({ kind: 'form' })}
          onDeletion={(record) => setPanel({ kind: 'deletion', record })}
          onSuccess={succeed}
        />
      ) : (
        <>
          <form className="auth-form auth-form-login" onSubmit={submit} noValidate>
            <Field
              label={t`Email`}
              type="email"
              autoComplete="email"
              autoFocus={!carriedEmail}
              error={errors.email}
              {...register('email')}
            />
            <PasswordField
              label={t`Password`}
              withToggle={false}
              autoComplete="current-password"
              autoFocus={!!carriedEmail}
              error={errors.password}
              {...register('password')}
            />
            <Button type="submit" variant="primary" size="lg" block busy={isSubmitting}>
              {isSubmitting ? t`Signing in…` : t`Sign in`}
            </Button>
            {/* After the button in the tab order, so Tab from the password reaches "Sign in". */}
            <Link to="/forgot-password" className="auth-forgot">
              {t`Forgot it?`}
            </Link>
          </form>
          <p className="auth-footer">
            <Trans>No account yet?</Trans> <Link to="/register">{t`Create one`}</Link>
          </p>
        </>
      )}
    </AuthLayout>
  );
}
