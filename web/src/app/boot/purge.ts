// Start-up purge of stale browser caches. Session detection reads the tab's tracker first, and the
// chunk-reload marker survives, so a stale chunk reloads once instead of forever.
import { createLogger } from '../../lib/logger';
import { KEPT_LOCAL_KEYS, KEPT_SESSION_KEYS, PURGED_KEY_FRAGMENTS } from '../../lib/storageKeys';
import { detectSession } from './cacheManager';

const logger = createLogger('App');

export function isPurgedKey(key: string): boolean {
  if (KEPT_LOCAL_KEYS.includes(key)) return false;
  return PURGED_KEY_FRAGMENTS.some((fragment) => key.includes(fragment));
}

export function startupPurge(): void {
  try {
    detectSession();
    for (const key of Object.keys(sessionStorage)) {
      if (!KEPT_SESSION_KEYS.includes(key)) sessionStorage.removeItem(key);
    }
    for (const key of Object.keys(localStorage)) {
      if (isPurgedKey(key)) localStorage.removeItem(key);
    }
  } catch (error) {
    logger.warn('⚠️ [App] Failed to clear browser caches:', error);
  }
}
