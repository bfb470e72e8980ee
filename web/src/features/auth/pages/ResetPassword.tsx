import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { Button } from '../../../components/Button';
import { PasswordField } from '../../../components/Field';
import { toast } from '../../../components/Toast';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { clock } from '../../../lib/clock';
import { createLogger } from '../../../lib/logger';
import { useAuthStore } from '..';
import { authPost } from '../authPost';
import { AuthLayout, Notice } from '../../../components/AuthLayout';
import { MIN_PASSWORD } from './forms';
import { errorText } from '../../../lib/result';

const logger = createLogger('ResetPassword');
export const RESET_REDIRECT_MS = 3_000;

export default function ResetPassword() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const token = params.get('token');
  const { isAuthenticated, logout } = useAuthStore((s) => ({ isAuthenticated: s.isAuthenticated, logout: s.logout }));
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [shown, setShown] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);

  useEffect(() => {
    if (token) return;
    toast.error(t`Invalid reset link. Please request a new one.`);
    navigate('/forgot-password', { replace: true });
    // Once per visit.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    setError(null);
    if (password.length < MIN_PASSWORD) return setError(t`Password must be at least 8 characters`);
    if (password !== confirm) return setError(t`Passwords do not match`);
    setBusy(true);
    try {
      const answer = await authPost(API_ENDPOINTS.AUTH_RESET_PASSWORD, { token, password });
      if (answer.success !== true) throw new Error(answer.message ?? answer.error);
      toast.success(t`Password has been reset successfully`);
      setDone(true);
      const signedIn = isAuthenticated;
      clock.setTimeout(() => {
        void (async () => {
          if (signedIn) await logout();
          navigate('/login', { replace: true });
        })();
      }, RESET_REDIRECT_MS);
    } catch (thrown) {
      logger.error('Password reset error:', thrown);
      setError(errorText(thrown, t`Failed to reset password`));
    } finally {
      setBusy(false);
    }
  };

  if (!token) return null;
  const hero = (
    <>
      <p className="auth-hero-line">
        <Trans>CREATE A</Trans>
      </p>
      <p className="auth-hero-title">
        <Trans>New Password</Trans>
      </p>
      <p className="auth-hero-line">
        <Trans>AND YOU'RE SET.</Trans>
      </p>
      <p className="auth-hero-text">
        <Trans>
          Choose a strong password to keep your account secure. You'll be redirected to login after resetting.
        </Trans>
      </p>
      <dl className="auth-stats">
        <div className="auth-stat">
          <dt>0</dt>
          <dd>
            <Trans>Ads, forever</Trans>
          </dd>
        </div>
        <div className="auth-stat">
          <dt>0</dt>
          <dd>
            <Trans>Algorithms</Trans>
          </dd>
        </div>
        <div className="auth-stat">
          <dt>100%</dt>
          <dd>
            <Trans>Your data</Trans>
          </dd>
        </div>
      </dl>
    </>
  );
  if (done) {
    return (
      <AuthLayout hero={hero} heading={t`Password Reset Complete`} subtitle={t`Your password has been reset successfully`}>
        <Notice kind="success">
          <p>
            {isAuthenticated
              ? t`You will be logged out and redirected to login.`
              : t`You will be redirected to login shortly.`}
          </p>
        </Notice>
      </AuthLayout>
    );
  }
  return (
    <AuthLayout hero={hero} heading={t`Create New Password`} subtitle={t`Enter your new password below`}>
      {error && <Notice kind="error">{error}</Notice>}
      <form className="auth-form" onSubmit={submit} noValidate>
        <PasswordField
          label={t`New Password`}
          name="password"
          autoComplete="new-password"
          placeholder={t`Enter your new password`}
          value={password}
          onChange={(event) => setPassword(event.target.value)}
          shown={shown}
          onShownChange={setShown}
        />
        {/* One switch shows or hides both fields. */}
        <PasswordField
          label={t`Confirm Password`}
          name="confirm"
          autoComplete="new-password"
          placeholder={t`Confirm your new password`}
          value={confirm}
          onChange={(event) => setConfirm(event.target.value)}
          shown={shown}
          withToggle={false}
        />
        <Button type="submit" variant="primary" size="lg" block busy={busy}>
          {busy ? t`Resetting...` : t`Reset Password`}
        </Button>
      </form>
      <p className="auth-footer">
        <Trans>Remember your password?</Trans> <Link to="/login">{t`Sign in`}</Link>
      </p>
    </AuthLayout>
  );
}
