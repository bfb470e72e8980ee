import { Trans, useLingui } from '@lingui/react/macro';
import { createStoreHook } from '../../lib/storeHook';
import { appUpdateState } from './appUpdate';
import { HostedLogo } from '../../components/HostedLogo';

const useAppUpdate = createStoreHook(appUpdateState);

export function AppUpdateOverlay() {
  const { isUpdating, message, latestVersion } = useAppUpdate();
  const { t } = useLingui();
  if (!isUpdating) return null;
  return (
    <div className="app-update-overlay" role="alert" aria-label={t`Vornel is updating`}>
      <HostedLogo className="pulse-logo" />
      <h2 className="screen-heading">
        <Trans>Updating Vornel</Trans>
      </h2>
      <div className="slide-bar" />
      {message && <p className="screen-text">{message}</p>}
      {latestVersion && <p className="screen-text version">v{latestVersion}</p>}
    </div>
  );
}
