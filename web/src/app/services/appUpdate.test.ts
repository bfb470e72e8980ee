import { beforeEach, describe, expect, it, vi } from 'vitest';
import { appUpdateState, createAppUpdateProc, type UpdateRunner } from './appUpdate';

const ctx = { userId: 'u1', queryClient: null };

function runner(isDesktop: boolean, check: () => Promise<unknown> = async () => null) {
  return { isDesktop, checkForRelease: vi.fn(check), reload: vi.fn() } satisfies UpdateRunner;
}

beforeEach(() => {
  Object.assign(appUpdateState, { isUpdating: false, latestVersion: '', minVersion: '', message: '', lastEventAt: 0 });
});

describe('appUpdateProc', () => {
  it.each([
    ['the same version, no overlay', { latestVersion: '1.7.0' }, false],
    ['a newer version', { latestVersion: '1.8.0' }, true],
    ['no version, no overlay', {}, false],
    ['another platform', { platform: 'desktop', latestVersion: '1.8.0' }, false],
    ['this platform', { platform: 'web', latestVersion: '1.8.0' }, true],
  ])('browser, completed with %s: reload %s', async (_, payload, reloads) => {
    const browser = runner(false);
    await createAppUpdateProc(browser, ['web']).APP_UPDATE_COMPLETED!(payload, ctx);
    expect(browser.reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
  });

  it('started shows the overlay with its message; stopped clears it', () => {
    const proc = createAppUpdateProc(runner(false), ['web']);
    proc.APP_UPDATE_STARTED!({ message: 'Deploying' }, ctx);
    expect([appUpdateState.isUpdating, appUpdateState.message]).toEqual([true, 'Deploying']);
    proc.APP_UPDATE_STOPPED!({}, ctx);
    expect(appUpdateState.isUpdating).toBe(false);
  });

  it('a completion while the overlay shows updates even on the same version', async () => {
    const browser = runner(false);
    const proc = createAppUpdateProc(browser, ['web']);
    proc.APP_UPDATE_STARTED!({}, ctx);
    await proc.APP_UPDATE_COMPLETED!({ latestVersion: '1.7.0', notes: 'Fixes' }, ctx);
    expect(browser.reload).toHaveBeenCalledTimes(1);
    expect(appUpdateState.message).toBe('Fixes');
  });

  it.each([
    ['answers', async () => ({ version: '1.8.0' })],
    ['fails', async () => Promise.reject('Command plugin:updater|check is not supported')],
  ])('inside the shell the overlay clears once the updater check %s', async (_, check) => {
    const shell = runner(true, check);
    const done = createAppUpdateProc(shell, ['desktop']).APP_UPDATE_COMPLETED!({ latestVersion: '1.8.0' }, ctx);
    expect(appUpdateState.isUpdating).toBe(true);
    await done;
    expect(shell.checkForRelease).toHaveBeenCalledTimes(1);
    expect(shell.reload).not.toHaveBeenCalled();
    expect([appUpdateState.isUpdating, appUpdateState.latestVersion]).toEqual([false, '1.8.0']);
  });

  it('inside the shell an event for the web is ignored', async () => {
    const shell = runner(true);
    await createAppUpdateProc(shell, ['desktop']).APP_UPDATE_STARTED!({ platform: 'web' }, ctx);
    expect(appUpdateState.isUpdating).toBe(false);
  });
});
