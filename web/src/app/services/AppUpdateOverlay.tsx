import { Trans, useLingui } from '@lingui/react/macro';
import { useSnapshot } from 'valtio';
import { appUpdateState } from './appUpdate';
import { HostedLogo } from '../../components/HostedLogo';

export function AppUpdateOverlay() {
  const { isUpdating, message, latestVersion } = useSnapshot(appUpdateState);
  const { t } = useLingui();
  if (!isUpdating) return null;
  return (
    <div className="app-update-overlay" role="alert" aria-label={t`Vornel is updating`}>
      <HostedLogo className="pulse-logo" />
      <h2>
        <Trans>Updating Vornel</Trans>
      </h2>
      <div className="slide-bar" />
      {message && <p>{message}</p>}
      {latestVersion && <p className="version">v{latestVersion}</p>}
    </div>
  );
}
