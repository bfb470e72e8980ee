// The overlay's preferences, kept in this window's storage and read by the call store at the next
// join; a new corner also moves a running overlay at once.
import { invoke } from '../../../lib/bridge';
import { createLogger } from '../../../lib/logger';
import { DEFAULT_OVERLAY_POSITION, OVERLAY_STORAGE_KEYS, type OverlayPosition } from '../../../lib/records/overlay';

const logger = createLogger('OverlayPreferences');

const { enabled: ENABLED_KEY, position: POSITION_KEY } = OVERLAY_STORAGE_KEYS;

export const OVERLAY_POSITIONS: readonly OverlayPosition[] = ['top-left', 'top-right', 'bottom-left', 'bottom-right'];

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    logger.warn(`Storing ${key} failed:`, error);
  }
}

async function shellCall(cmd: string, args?: object): Promise<void> {
  try {
    await invoke(cmd, args);
  } catch (error) {
    logger.debug(`${cmd} failed:`, error);
  }
}

export function overlayEnabled(): boolean {
  return read(ENABLED_KEY) !== 'false';
}

export function overlayPosition(): OverlayPosition {
  const stored = read(POSITION_KEY);
  return OVERLAY_POSITIONS.find((corner) => corner === stored) ?? DEFAULT_OVERLAY_POSITION;
}

/** Turning the overlay off hides it now; turning it on waits for the next call. */
export async function setOverlayEnabled(enabled: boolean): Promise<void> {
  write(ENABLED_KEY, String(enabled));
  if (!enabled) await shellCall('hide_overlay');
}

/** Shows the overlay in that corner, even without a call (it is empty then). */
export async function setOverlayPosition(position: OverlayPosition): Promise<void> {
  write(POSITION_KEY, position);
  await shellCall('show_overlay', { position });
}
