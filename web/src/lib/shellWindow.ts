// The main window's own controls, for the page's title bar inside the shell. Every operation is
// best effort: a failed call is logged and leaves the window as it was.
import { invoke, listen, type UnlistenFn } from './bridge';
import { createLogger } from './logger';

const logger = createLogger('ShellWindow');

/** Sent by the shell to a window's own page after a new size and after every change of its
 * maximised or full-screen state; the payload ({width, height}) is not needed here. */
export const WINDOW_RESIZED_EVENT = 'window://resize';

async function attempt(what: string, action: () => Promise<unknown>): Promise<void> {
  try {
    await action();
  } catch (error) {
    logger.debug(`${what} failed:`, error);
  }
}

async function ask(cmd: string): Promise<boolean> {
  try {
    return (await invoke<unknown>(cmd)) === true;
  } catch (error) {
    logger.debug(`${cmd} failed:`, error);
    return false;
  }
}

export function minimizeWindow(): Promise<void> {
  return attempt('Minimize', () => invoke('plugin:window|minimize'));
}

/** Maximised or full screen: what the title bar calls enlarged. */
export async function isWindowEnlarged(): Promise<boolean> {
  const [maximized, fullscreen] = await Promise.all([ask('plugin:window|is_maximized'), ask('plugin:window|is_fullscreen')]);
  return maximized || fullscreen;
}

/**
 * Leaves full screen, else un-maximises a maximised window, else enters full screen: the button
 * never maximises a plain window.
 */
export async function toggleWindowEnlarged(): Promise<void> {
  if (await ask('plugin:window|is_fullscreen')) {
    return attempt('Leaving full screen', () => invoke('plugin:window|set_fullscreen', { value: false }));
  }
  if (await ask('plugin:window|is_maximized')) {
    return attempt('Restore', () => invoke('plugin:window|toggle_maximize'));
  }
  return attempt('Entering full screen', () => invoke('plugin:window|set_fullscreen', { value: true }));
}

/** The shell's own close (to the tray when the user chose it); the plain close when that fails. */
export async function closeWindow(): Promise<void> {
  try {
    await invoke('handle_close_request');
  } catch (error) {
    logger.warn('Custom close failed, closing the window instead:', error);
    await attempt('Close', () => invoke('plugin:window|close'));
  }
}

/** Calls `onChange` after every change of the window's size; resolves to the unsubscribe. */
export async function onWindowResized(onChange: () => void): Promise<UnlistenFn> {
  return listen<unknown>(WINDOW_RESIZED_EVENT, onChange);
}
