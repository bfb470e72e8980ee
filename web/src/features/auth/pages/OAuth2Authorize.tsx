import { Trans, useLingui } from '@lingui/react/macro';
import { Spinner } from '../../../components/Spinner';
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { openExternally } from '../../../lib/externalLinks';
import { toast } from '../../../components/Toast';
import { API_BACKEND } from '../../../lib/api/endpoints';
import { isDesktopShell } from '../../../lib/bridge';
import { getJWT, useAuthStore } from '..';

/** The platform's authorize address with this page's query and, when there is one, the token. */
export function authorizeAddress(search: string, token: string | null): string {
  const address = new URL(`${API_BACKEND}/oauth2/authorize`);
  for (const [key, value] of new URLSearchParams(search)) address.searchParams.append(key, value);
  if (token) address.searchParams.set('jwt', token);
  return address.toString();
}

export function isValidRequest(search: string): boolean {
  const query = new URLSearchParams(search);
  const type = query.get('response_type');
  return Boolean(query.get('client_id')) && Boolean(query.get('redirect_uri')) && type === 'code';
}

export default function OAuth2Authorize() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const { isLoading, isAuthenticated } = useAuthStore((s) => ({
    isLoading: s.isLoading,
    isAuthenticated: s.isAuthenticated,
  }));
  const started = useRef(false);

  useEffect(() => {
    if (isLoading || started.current) return;
    started.current = true;
    if (!isValidRequest(search)) {
      toast.error(t`Invalid authorization request`);
      navigate('/dashboard', { replace: true });
      return;
    }
    if (!isAuthenticated) {
      navigate(`/login?return_to=${encodeURIComponent(pathname + search)}`, { replace: true });
      return;
    }
    void (async () => {
      let token: string | null = null;
      try {
        token = await getJWT();
      } catch {
        token = null;
      }
      // The address carries the access token: it is handed on, never logged.
      const address = authorizeAddress(search, token);
      // Inside the shell the application's consent happens in the system browser.
      if (isDesktopShell) openExternally(address);
      else window.location.replace(address);
    })();
  }, [isLoading, isAuthenticated, navigate, pathname, search, t]);

  return (
    <div className="page-loading" role="status">
      <Spinner size="lg" />
      <Trans>Taking you to the application's authorization…</Trans>
    </div>
  );
}
