import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { toast } from '../../../components/Toast';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { clock } from '../../../lib/clock';
import { createLogger } from '../../../lib/logger';
import { getJWT, useAuthStore } from '..';
import { authPost } from '../authPost';
import { Button } from '../../../components/Button';
import { Spinner } from '../../../components/Spinner';
import { AuthLayout, Notice } from '../../../components/AuthLayout';
import { errorText } from '../../../lib/result';

const logger = createLogger('VerifyEmail');
export const SIGNED_IN_REDIRECT_MS = 2_000;
export const SIGNED_OUT_REDIRECT_MS = 3_000;

type Outcome = { state: 'verifying' } | { state: 'success' } | { state: 'error'; message: string };

// One request per link and page load, however often the page mounts.
const verifications = new Map<string, Promise<void>>();

function verify(token: string): Promise<void> {
  let request = verifications.get(token);
  if (!request) {
    request = authPost(API_ENDPOINTS.AUTH_VERIFY_EMAIL, { token }).then((answer) => {
      if (answer.success !== true) throw new Error(answer.message ?? answer.error ?? '');
    });
    verifications.set(token, request);
  }
  return request;
}

export default function VerifyEmail() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const token = params.get('token');
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const [outcome, setOutcome] = useState<Outcome>(() =>
    token
      ? { state: 'verifying' }
      : { state: 'error', message: t`This verification link is broken. Try clicking the link from your email again.` },
  );
  const [resending, setResending] = useState(false);

  useEffect(() => {
    if (!token) return;
    let live = true;
    verify(token).then(
      () => {
        if (!live) return;
        setOutcome({ state: 'success' });
        toast.success(t`Email verified successfully!`);
      },
      (error: unknown) => {
        logger.error('Email verification failed:', error);
        if (!live) return;
        const message = errorText(error, '');
        let text = t`Email verification failed. Please try again or contact support.`;
        if (message.includes('expired')) text = t`Verification link has expired. Please request a new one.`;
        else if (message.includes('invalid') || message.includes('INVALID_TOKEN')) {
          text = t`Invalid or already-used verification link.`;
        }
        setOutcome({ state: 'error', message: text });
      },
    );
    return () => {
      live = false;
    };
    // Once per visit.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (outcome.state !== 'success') return;
    const timer = isAuthenticated
      ? clock.setTimeout(() => navigate('/', { replace: true }), SIGNED_IN_REDIRECT_MS)
      : clock.setTimeout(
          () => navigate('/login', { replace: true, state: { successMessage: t`Email verified! Please log in.` } }),
          SIGNED_OUT_REDIRECT_MS,
        );
    return () => clock.clearTimeout(timer);
    // The signed-in state at the moment of success decides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [outcome.state]);

  const resend = async () => {
    // Without a session the server cannot tell whose address to confirm: signing in offers a resend.
    if (!isAuthenticated) {
      toast.info(t`Sign in to request a new verification email.`);
      navigate('/login');
      return;
    }
    setResending(true);
    try {
      const answer = await authPost(API_ENDPOINTS.AUTH_RESEND_VERIFICATION, {}, await getJWT());
      if (answer.success !== true) throw new Error(answer.message ?? answer.error);
      toast.success(t`New verification email sent! Please check your inbox.`);
    } catch {
      toast.error(t`Failed to send verification email. Please try again.`);
    } finally {
      setResending(false);
    }
  };

  return (
    <AuthLayout>
      {outcome.state === 'verifying' && (
        <section className="auth-header" role="status">
          <Spinner size="lg" />
          <h1 className="auth-heading">
            <Trans>Verifying Email...</Trans>
          </h1>
          <p className="auth-subtitle">
            <Trans>Please wait while we verify your email address.</Trans>
          </p>
        </section>
      )}
      {outcome.state === 'success' && (
        <section className="auth-header">
          <h1 className="auth-heading">
            <Trans>Email Verified!</Trans>
          </h1>
          {isAuthenticated ? (
            <p className="auth-subtitle">
              <Trans>Your email has been verified. Redirecting to the app...</Trans>
            </p>
          ) : (
            <>
              <p className="auth-subtitle">
                <Trans>Your email has been verified. Redirecting to login...</Trans>
              </p>
              <div className="auth-actions">
                <Button
                  variant="primary"
                  size="lg"
                  block
                  onClick={() =>
                    navigate('/login', { replace: true, state: { successMessage: t`Email verified! Please log in.` } })
                  }
                >
                  <Trans>Go to Login</Trans>
                </Button>
              </div>
              <p className="auth-hint">
                <Trans>Redirecting in a few seconds...</Trans>
              </p>
            </>
          )}
        </section>
      )}
      {outcome.state === 'error' && (
        <section className="auth-header">
          <h1 className="auth-heading">
            <Trans>Verification Failed</Trans>
          </h1>
          <Notice kind="error">{outcome.message}</Notice>
          <div className="auth-actions">
            <Button variant="primary" onClick={resend} busy={resending}>
              <Trans>Send New Verification Email</Trans>
            </Button>
            <Button onClick={() => navigate(isAuthenticated ? '/' : '/login')}>
              {isAuthenticated ? t`Back to App` : t`Back to Login`}
            </Button>
          </div>
        </section>
      )}
    </AuthLayout>
  );
}
