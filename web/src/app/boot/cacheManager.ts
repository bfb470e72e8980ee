// Session cache hygiene: a tab opened after a pause starts clean, a quick reload keeps its caches.
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { STORAGE_KEYS } from '../../lib/storageKeys';

const logger = createLogger('cacheManager');

export const SESSION_IDLE_MS = 120_000;
const ACTIVITY_WRITE_MS = 30_000;
const INPUT_THROTTLE_MS = 10_000;
const INPUT_EVENTS = ['click', 'keypress', 'scroll', 'mousemove'] as const;

export interface CacheManagement {
  isNewSession: boolean;
  sessionId: string;
  cleanup: () => void;
}

interface Detection {
  isNewSession: boolean;
  sessionId: string;
}

let detection: Detection | null = null;

function newSessionId(): string {
  return `${clock.now()}-${Math.random().toString(36).slice(2, 11).padEnd(9, '0')}`;
}

function recordActivity(): void {
  try {
    localStorage.setItem(STORAGE_KEYS.lastActivity, String(clock.now()));
  } catch {
    // Storage full or blocked: the next page load simply counts as a new session.
  }
}

function dropPreviousSessionCaches(): void {
  localStorage.removeItem(STORAGE_KEYS.messageCache);
  for (const key of Object.keys(localStorage)) {
    if (key.startsWith('brenic-') && key !== STORAGE_KEYS.lastActivity && key !== STORAGE_KEYS.theme) {
      localStorage.removeItem(key);
    }
  }
}

/** Runs once per page load (later calls answer the first result); the purge calls it first. */
export function detectSession(): Detection {
  if (detection) return detection;
  let isNewSession = true;
  try {
    const tracker = sessionStorage.getItem(STORAGE_KEYS.sessionTracker);
    const last = Number(localStorage.getItem(STORAGE_KEYS.lastActivity));
    const recent = Number.isFinite(last) && last > 0 && clock.now() - last <= SESSION_IDLE_MS;
    isNewSession = !tracker || !recent;
    if (isNewSession) dropPreviousSessionCaches();
    const sessionId = newSessionId();
    sessionStorage.setItem(STORAGE_KEYS.sessionTracker, sessionId);
    recordActivity();
    detection = { isNewSession, sessionId };
  } catch (error) {
    logger.warn('Session detection failed:', error);
    detection = { isNewSession, sessionId: newSessionId() };
  }
  return detection;
}

export function initializeCacheManagement(): CacheManagement {
  const result = detectSession();
  recordActivity();
  const timer = setInterval(recordActivity, ACTIVITY_WRITE_MS);
  let lastWrite = 0;
  let trailing: ReturnType<typeof clock.setTimeout> | undefined;
  const onInput = () => {
    const wait = lastWrite + INPUT_THROTTLE_MS - clock.now();
    if (wait <= 0) {
      lastWrite = clock.now();
      recordActivity();
    } else if (trailing === undefined) {
      trailing = clock.setTimeout(() => {
        trailing = undefined;
        lastWrite = clock.now();
        recordActivity();
      }, wait);
    }
  };
  const onVisible = () => {
    if (document.visibilityState === 'visible') recordActivity();
  };
  for (const name of INPUT_EVENTS) window.addEventListener(name, onInput, { passive: true });
  document.addEventListener('visibilitychange', onVisible);
  return {
    ...result,
    cleanup: () => {
      clearInterval(timer);
      clock.clearTimeout(trailing);
      for (const name of INPUT_EVENTS) window.removeEventListener(name, onInput);
      document.removeEventListener('visibilitychange', onVisible);
    },
  };
}

/** Tests only: forget this page load's detection. */
export function forgetSessionDetection(): void {
  detection = null;
}
