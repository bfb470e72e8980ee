import { Trans } from '@lingui/react/macro';
import { Spinner } from '../../components/Spinner';
import { useEffect } from 'react';
import { Navigate, useLocation, useNavigate, useParams } from 'react-router';
import { PREVIEW_URL } from '../../lib/api/endpoints';

/** "/server/…" was the old spelling of "/servers/…"; query and fragment stay. */
export function legacyServerTarget(pathname: string, search: string, hash: string): string {
  return pathname.replace(/^\/server\//, '/servers/') + search + hash;
}

export function LegacyServerRedirect() {
  const { pathname, search, hash } = useLocation();
  return <Navigate to={legacyServerTarget(pathname, search, hash)} replace />;
}

/**
 * Signed out, anything unknown goes to the sign-in page, unless a navigation meanwhile took the
 * page elsewhere: a sign-out that sends the sign-in page its own message (account deletion) may
 * navigate just before this redirect runs, and replacing that entry would drop the message.
 */
export function SignInRedirect() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  useEffect(() => {
    if (window.location.pathname === pathname) navigate('/login', { replace: true });
  }, [navigate, pathname]);
  return null;
}

export function previewAddress(serverId: string): string {
  return `${PREVIEW_URL.replace(/\/$/, '')}/server/${encodeURIComponent(serverId)}`;
}

/** Signed out, a server link goes to the public preview site. */
export function ServerPreviewRedirect() {
  const { serverId = '' } = useParams();
  useEffect(() => {
    window.location.replace(previewAddress(serverId));
  }, [serverId]);
  return (
    <div className="page-loading" role="status">
      <Spinner size="lg" />
      <Trans>Loading server preview…</Trans>
    </div>
  );
}
