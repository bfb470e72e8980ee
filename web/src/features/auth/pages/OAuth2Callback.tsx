import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { clock } from '../../../lib/clock';
import { AuthLayout, Notice } from '../../../components/AuthLayout';
import { Button } from '../../../components/Button';

export const CLOSE_AFTER_MS = 3_000;

export type CallbackResult =
  | { state: 'success'; code: string; stateParam: string | null }
  | { state: 'error'; error: string; description: string | null; message: string }
  | { state: 'invalid' };

/** The outcome a callback query describes; an error wins over a code. */
export function readCallback(search: string): CallbackResult {
  const query = new URLSearchParams(search);
  const error = query.get('error');
  const code = query.get('code');
  if (error) {
    const description = query.get('error_description');
    return { state: 'error', error, description, message: description || error };
  }
  if (code) return { state: 'success', code, stateParam: query.get('state') };
  return { state: 'invalid' };
}

export default function OAuth2Callback() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [result] = useState(() => readCallback(window.location.search));
  const opened = window.opener !== null;

  useEffect(() => {
    if (result.state !== 'success' || !opened) return;
    const timer = clock.setTimeout(() => window.close(), CLOSE_AFTER_MS);
    return () => clock.clearTimeout(timer);
  }, [result.state, opened]);

  const copy = (code: string) => {
    navigator.clipboard.writeText(code).catch(() => undefined);
  };

  return (
    <AuthLayout
      heading={result.state === 'success' ? t`Authorization Complete` : t`Authorization Failed`}
    >
      {result.state === 'success' && (
        <>
          <Notice kind="success">
            <Trans>Authorization successful! You can now close this window.</Trans>
          </Notice>
          <section className="auth-notice auth-notice-info">
            <h2 className="auth-subheading">
              <Trans>Authorization Code</Trans>
            </h2>
            <code data-testid="oauth-code">{result.code}</code>
            <Button size="sm" onClick={() => copy(result.code)} className="auth-notice-action">
              <Trans>Copy Code</Trans>
            </Button>
            {result.stateParam && (
              <p>
                <Trans>State:</Trans> {result.stateParam}
              </p>
            )}
          </section>
          <section className="auth-header">
            <h2 className="auth-subheading">
              <Trans>What's Next?</Trans>
            </h2>
            <ul>
              <li>
                <Trans>The application has been successfully authorized</Trans>
              </li>
              <li>
                <Trans>You can now use the authorization code to exchange for access tokens</Trans>
              </li>
              <li>
                <Trans>This window will automatically close in a few seconds</Trans>
              </li>
            </ul>
          </section>
        </>
      )}
      {result.state !== 'success' && (
        <>
          <Notice kind="error">
            {result.state === 'error'
              ? result.message
              : t`Invalid callback - missing authorization code or error information`}
          </Notice>
          {result.state === 'error' && (
            <section className="auth-header">
              <h2 className="auth-subheading">
                <Trans>Error Details</Trans>
              </h2>
              <p>
                <Trans>Error:</Trans> {result.error}
              </p>
              {result.description && (
                <p>
                  <Trans>Description:</Trans> {result.description}
                </p>
              )}
            </section>
          )}
          <ul>
            <li>
              <Trans>The authorization request was not completed</Trans>
            </li>
            <li>
              <Trans>Contact the application developer for assistance</Trans>
            </li>
            <li>
              <Trans>You can try the authorization process again</Trans>
            </li>
          </ul>
        </>
      )}
      <div className="auth-actions">
        {opened && (
          <Button variant="primary" onClick={() => window.close()}>
            <Trans>Close Window</Trans>
          </Button>
        )}
        <Button onClick={() => navigate('/dashboard')}>
          <Trans>Back to Dashboard</Trans>
        </Button>
        <Button onClick={() => navigate(-1)}>
          <Trans>Go Back</Trans>
        </Button>
      </div>
      <p className="auth-footer">
        <Trans>OAuth 2.0 Authorization Code Flow</Trans>
      </p>
    </AuthLayout>
  );
}
