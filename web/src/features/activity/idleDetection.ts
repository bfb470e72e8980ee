// Sets the user's status to "idle" after a spell without input (shorter while the page is hidden)
// and back to "online" at the next input; never over "dnd" or "invisible".
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { presenceState } from '../presence';

const logger = createLogger('idleDetection');

export const IDLE_VISIBLE_MS = 600_000;
export const IDLE_HIDDEN_MS = 120_000;
export const IDLE_CHECK_MS = 60_000;
const INPUT_EVENTS = ['mousemove', 'mousedown', 'keydown', 'touchstart', 'scroll'] as const;
const BLOCKING = new Set(['dnd', 'invisible']);

let checkTimer: ReturnType<typeof setInterval> | null = null;
let userId: string | null = null;
let lastInput = 0;
let idle = false;
let hiddenSince: number | null = null;

function blocked(): boolean {
  if (!userId) return false;
  const status = presenceState.presenceMap[userId]?.statusType;
  return status !== undefined && BLOCKING.has(status);
}

async function setStatus(statusType: 'idle' | 'online'): Promise<void> {
  try {
    await apiFetch(API_ENDPOINTS.USER_CUSTOM_STATUS, { method: 'PUT', body: { statusType } });
    logger.debug(`Presence updated to "${statusType}"`);
  } catch (error) {
    logger.debug(`Failed to update presence to "${statusType}":`, error);
  }
}

function onInput(): void {
  lastInput = clock.now();
  if (idle && !blocked()) {
    idle = false;
    void setStatus('online');
  }
}

function onVisibility(): void {
  if (document.visibilityState === 'hidden') {
    hiddenSince = clock.now();
    return;
  }
  hiddenSince = null;
  onInput();
}

function check(): void {
  if (blocked() || idle) return;
  const now = clock.now();
  const elapsed = hiddenSince === null ? now - lastInput : now - Math.max(lastInput, hiddenSince);
  const threshold = hiddenSince === null ? IDLE_VISIBLE_MS : IDLE_HIDDEN_MS;
  if (elapsed > threshold) {
    idle = true;
    void setStatus('idle');
  }
}

export function startIdleDetection(id: string): void {
  if (checkTimer !== null) return;
  userId = id;
  lastInput = clock.now();
  idle = false;
  hiddenSince = document.visibilityState === 'hidden' ? lastInput : null;
  for (const name of INPUT_EVENTS) document.addEventListener(name, onInput, { passive: true });
  document.addEventListener('visibilitychange', onVisibility);
  checkTimer = setInterval(check, IDLE_CHECK_MS);
  logger.debug('Idle detection started for user', id);
}

export function stopIdleDetection(): void {
  for (const name of INPUT_EVENTS) document.removeEventListener(name, onInput);
  document.removeEventListener('visibilitychange', onVisibility);
  if (checkTimer !== null) clearInterval(checkTimer);
  checkTimer = null;
  if (idle && userId && !blocked()) void setStatus('online');
  idle = false;
  userId = null;
  hiddenSince = null;
  logger.debug('Idle detection stopped');
}
