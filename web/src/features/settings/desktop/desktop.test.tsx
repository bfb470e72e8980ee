// These views run inside the shell only: the fake bridge is in place before any module loads.
import { I18nProvider } from '@lingui/react';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../../i18n/catalogs';
import type { FakeBridgeControl } from '../../../lib/testing/fakeBridge';
import { settingsPorts } from '../ports';
import { DesktopSettings } from './DesktopSettings';
import { loadNativePrefs, nativePrefsState } from './nativePrefs';
import { OverlaySettings } from './OverlaySettings';

await vi.hoisted(async () => {
  const { installFakeBridge } = await import('../../../lib/testing/fakeBridge');
  installFakeBridge({ desktop: { closeToTray: true } });
});

const fake = (): FakeBridgeControl => window.__FAKE_BRIDGE__!;
const setActivityDetectionEnabled = vi.fn();
const sent = () => fake().calls.map((call) => [call.cmd, call.args]);
const noTray = 
    "Couldn't create the tray icon: the desktop shows no tray icons (no StatusNotifier host on the session bus, " +
    'as on many Wayland desktops), so a window hidden to the tray could not be brought back';

const refused: string[] = [];
function refuse(cmd: string, error: string) {
  refused.push(cmd);
  fake().reply(cmd, { error });
}

const switchNamed = (name: string) => screen.getByRole('switch', { name });

beforeAll(activateEnglish);
beforeEach(() => {
  localStorage.clear();
  fake().calls.length = 0;
  Object.assign(fake().desktop, { closeToTray: true, startMinimized: false, autostart: false });
  Object.assign(nativePrefsState, { closeToTray: false, startMinimized: false, autostart: false });
  setActivityDetectionEnabled.mockReset();
  settingsPorts.set({ loadNotificationSettings: vi.fn(), setActivityDetectionEnabled });
});
afterEach(() => {
  cleanup();
  for (const cmd of refused.splice(0)) fake().reply(cmd, undefined);
});

describe('Desktop Settings', () => {
  const show = (setPageError = vi.fn()) => {
    render(
      <I18nProvider i18n={i18n}>
        <DesktopSettings setPageError={setPageError} />
      </I18nProvider>,
    );
    return setPageError;
  };

  it('reads the three preferences at once; a failed read leaves its switch off', async () => {
    fake().desktop.autostart = true;
    refuse('get_start_minimized', 'broken');
    nativePrefsState.startMinimized = true;
    await loadNativePrefs();
    expect(sent().map(([cmd]) => cmd)).toEqual(['get_autostart_enabled', 'get_start_minimized', 'get_close_to_tray']);
    expect({ ...nativePrefsState }).toEqual({ autostart: true, startMinimized: false, closeToTray: true });
  });

  it('a switch moves once the shell saved the change, and the next read finds it', async () => {
    await loadNativePrefs();
    const setPageError = show();
    fireEvent.click(switchNamed('Start Minimized'));
    await waitFor(() => expect(switchNamed('Start Minimized').getAttribute('aria-checked')).toBe('true'));
    expect(sent()).toContainEqual(['set_start_minimized', { enabled: true }]);
    expect(setPageError).toHaveBeenLastCalledWith(null);
    nativePrefsState.startMinimized = false;
    await loadNativePrefs();
    expect(nativePrefsState.startMinimized).toBe(true);
  });

  it.each([
    { title: 'Close Button Minimizes to Tray', cmd: 'set_close_to_tray', from: false, error: noTray },
    { title: 'Launch on Startup', cmd: 'set_autostart_enabled', from: false, error: 'cannot write the autostart entry: Permission denied' },
    { title: 'Start Minimized', cmd: 'set_start_minimized', from: false, error: "Couldn't save the start-minimized setting: Permission denied" },
  ])('a refusal of $cmd shows its text and the switch stays where it was', async ({ title, cmd, from, error }) => {
    fake().desktop.closeToTray = false;
    await loadNativePrefs();
    refuse(cmd, error);
    const setPageError = show();
    fireEvent.click(switchNamed(title));
    await waitFor(() => expect(setPageError).toHaveBeenCalledWith(error));
    expect(switchNamed(title).getAttribute('aria-checked')).toBe(String(from));
    expect((switchNamed(title) as HTMLButtonElement).disabled).toBe(false);
  });

  it('game activity shows the stored flag and asks activity detection to change it', () => {
    localStorage.setItem('vornel-game-detection', 'false');
    show();
    expect(switchNamed('Game Activity').getAttribute('aria-checked')).toBe('false');
    fireEvent.click(switchNamed('Game Activity'));
    expect(setActivityDetectionEnabled).toHaveBeenCalledWith(true);
    // At once, though activity detection loads (and stores the flag) only later.
    expect(switchNamed('Game Activity').getAttribute('aria-checked')).toBe('true');
  });
});

describe('Overlay', () => {
  const show = () =>
    render(
      <I18nProvider i18n={i18n}>
        <OverlaySettings />
      </I18nProvider>,
    );
  const corner = (name: string) => screen.getByRole('button', { name });

  it('turning it off stores that, hides the overlay and the corners; back on, the old corner returns', async () => {
    localStorage.setItem('vornel-overlay-position', 'bottom-left');
    show();
    expect(corner('Bottom Left').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(switchNamed('Show Voice Overlay'));
    expect(localStorage.getItem('vornel-overlay-enabled')).toBe('false');
    expect(screen.queryByRole('button', { name: 'Top Left' })).toBeNull();
    await waitFor(() => expect(sent()).toEqual([['hide_overlay', undefined]]));
    fireEvent.click(switchNamed('Show Voice Overlay'));
    expect(localStorage.getItem('vornel-overlay-enabled')).toBe('true');
    expect(corner('Bottom Left').getAttribute('aria-pressed')).toBe('true');
    expect(sent()).toEqual([['hide_overlay', undefined]]);
  });

  it('a corner is stored and shown at once; a stored text that is no corner reads as the default', async () => {
    localStorage.setItem('vornel-overlay-position', 'middle');
    show();
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(['Top Left', 'Top Right', 'Bottom Left', 'Bottom Right']);
    expect(corner('Top Right').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(corner('Bottom Right'));
    expect(localStorage.getItem('vornel-overlay-position')).toBe('bottom-right');
    expect(corner('Bottom Right').getAttribute('aria-pressed')).toBe('true');
    await waitFor(() => expect(sent()).toEqual([['show_overlay', { position: 'bottom-right' }]]));
  });

  it('a refused overlay call leaves the choice stored', async () => {
    refuse('show_overlay', 'no overlay window');
    show();
    fireEvent.click(corner('Top Left'));
    await waitFor(() => expect(sent()).toEqual([['show_overlay', { position: 'top-left' }]]));
    expect(localStorage.getItem('vornel-overlay-position')).toBe('top-left');
  });
});
