import { Trans } from '@lingui/react/macro';
import { Spinner } from '../../components/Spinner';
import { useEffect } from 'react';
import { Navigate, useLocation, useParams } from 'react-router';
import { PREVIEW_URL } from '../../lib/api/endpoints';

/** "/server/…" was the old spelling of "/servers/…"; query and fragment stay. */
export function legacyServerTarget(pathname: string, search: string, hash: string): string {
  return pathname.replace(/^\/server\//, '/servers/') + search + hash;
}

export function LegacyServerRedirect() {
  const { pathname, search, hash } = useLocation();
  return <Navigate to={legacyServerTarget(pathname, search, hash)} replace />;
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
