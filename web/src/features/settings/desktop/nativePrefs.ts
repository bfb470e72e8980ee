// The shell's own preferences as the settings page shows them: read when the page opens, and a
// switch moves only after the shell accepted the change.
import { proxy } from 'valtio';
import { invoke, isDesktopShell } from '../../../lib/bridge';
import { createLogger } from '../../../lib/logger';
import { describeError, type Result } from '../../../lib/result';
import { createStoreHook } from '../../../lib/storeHook';

const logger = createLogger('DesktopPreferences');

export type NativePref = 'autostart' | 'startMinimized' | 'closeToTray';

const COMMANDS: Record<NativePref, { get: string; set: string }> = {
  autostart: { get: 'get_autostart_enabled', set: 'set_autostart_enabled' },
  startMinimized: { get: 'get_start_minimized', set: 'set_start_minimized' },
  closeToTray: { get: 'get_close_to_tray', set: 'set_close_to_tray' },
};

export type NativePrefs = Record<NativePref, boolean>;

export const nativePrefsState = proxy<NativePrefs>({ autostart: false, startMinimized: false, closeToTray: false });

export const useNativePrefs = createStoreHook(nativePrefsState);

const NAMES = Object.keys(COMMANDS) as NativePref[];

/** Asks the shell for all three at once; a failed read leaves that switch off. */
export async function loadNativePrefs(): Promise<void> {
  if (!isDesktopShell) return;
  await Promise.all(
    NAMES.map(async (name) => {
      try {
        nativePrefsState[name] = (await invoke<unknown>(COMMANDS[name].get)) === true;
      } catch (error) {
        nativePrefsState[name] = false;
        logger.debug(`${COMMANDS[name].get} failed:`, error);
      }
    }),
  );
}

/** The shell's refusal text is the error; the switch keeps its position then. */
export async function setNativePref(name: NativePref, enabled: boolean): Promise<Result> {
  try {
    await invoke(COMMANDS[name].set, { enabled });
  } catch (error) {
    logger.warn(`${COMMANDS[name].set} failed:`, error);
    return { success: false, error: describeError(error) };
  }
  nativePrefsState[name] = enabled;
  return { success: true };
}
