// Published client updates, announced through the realtime gateway.
import { proxy } from 'valtio';
import { clock } from '../../lib/clock';
import { invoke, isDesktopShell } from '../../lib/bridge';
import { createLogger } from '../../lib/logger';
import { accepted, type ProcessorTable } from '../../realtime/processors';

const logger = createLogger('appUpdate');

export const APP_VERSION = '1.7.0';
const PLATFORMS: readonly string[] = isDesktopShell ? ['desktop'] : ['web'];

export interface AppUpdateState {
  isUpdating: boolean;
  latestVersion: string;
  minVersion: string;
  message: string;
  lastEventAt: number;
}

export const appUpdateState = proxy<AppUpdateState>({
  isUpdating: false,
  latestVersion: '',
  minVersion: '',
  message: '',
  lastEventAt: 0,
});

interface UpdateEvent {
  platform?: string;
}

/** How an update is taken on: the shell asks its updater, a browser reloads. */
export interface UpdateRunner {
  isDesktop: boolean;
  checkForRelease: () => Promise<unknown>;
  reload: () => void;
}

const defaultRunner: UpdateRunner = {
  isDesktop: isDesktopShell,
  checkForRelease: () => invoke('plugin:updater|check'),
  reload: () => window.location.reload(),
};

function forOtherPlatform(kind: string, payload: UpdateEvent, platforms: readonly string[]): boolean {
  const { platform } = payload;
  if (!platform || platforms.includes(platform)) return false;
  logger.log(`Ignoring ${kind} for platform=${platform} (we are ${platforms.join(',')})`);
  return true;
}

async function takeUpdate(runner: UpdateRunner): Promise<void> {
  appUpdateState.isUpdating = true;
  if (!runner.isDesktop) {
    logger.log('Reloading page onto new version');
    runner.reload();
    return;
  }
  try {
    const release = await runner.checkForRelease();
    logger.log(release ? 'Updater found a release:' : 'No release available yet', release ?? '');
  } catch (error) {
    logger.warn('Updater check failed:', error);
  }
  // The check only reports; nothing installs here, so the overlay must not stay up for good.
  appUpdateState.isUpdating = false;
}

export function createAppUpdateProc(
  runner: UpdateRunner = defaultRunner,
  platforms: readonly string[] = PLATFORMS,
): ProcessorTable {
  const stamp = () => (appUpdateState.lastEventAt = clock.now());
  return {
    APP_UPDATE_STARTED: accepted('APP_UPDATE_STARTED', (payload) => {
      if (forOtherPlatform('update_started', payload, platforms)) return;
      stamp();
      appUpdateState.message = payload.message ?? '';
      appUpdateState.isUpdating = true;
    }),
    APP_UPDATE_STOPPED: accepted('APP_UPDATE_STOPPED', (payload) => {
      if (forOtherPlatform('update_stopped', payload, platforms)) return;
      stamp();
      logger.log('App update stopped without a new version — clearing overlay');
      appUpdateState.isUpdating = false;
    }),
    APP_UPDATE_COMPLETED: accepted('APP_UPDATE_COMPLETED', (payload) => {
      if (forOtherPlatform('update_completed', payload, platforms)) return;
      stamp();
      const latest = payload.latestVersion ?? '';
      if (latest) {
        appUpdateState.latestVersion = latest;
        appUpdateState.minVersion = payload.minVersion ?? '';
      }
      if (payload.notes) appUpdateState.message = payload.notes;
      const update = appUpdateState.isUpdating || (latest !== '' && latest !== APP_VERSION);
      logger.log(
        `Update completed (platform=${payload.platform || 'any'}, current=${APP_VERSION}, latest=${latest || 'unknown'}): ${update ? 'reloading' : 'no reload needed'}`,
      );
      if (update) return takeUpdate(runner);
      appUpdateState.isUpdating = false;
    }),
  };
}

export const appUpdateProc = createAppUpdateProc();
