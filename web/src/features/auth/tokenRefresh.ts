// Refreshing ahead of expiry, so requests rarely meet an expired token.
import { useEffect } from 'react';
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { refreshAccessToken } from './session';
import { authState } from './state';
import { useAuthStore } from './store';
import { expiresAt } from './tokens';

const logger = createLogger('TokenRefresh');

const MIN_DELAY_MS = 60_000;
const NO_EXPIRY_DELAY_MS = 300_000;
const SHARE_OF_LIFE = 0.8;
// setTimeout fires at once for longer waits, which would refresh in a loop.
const MAX_TIMER_MS = 2 ** 31 - 1;

/** When the next proactive refresh is due, from the token now held. */
export function proactiveDelay(token: string | null, now: number): number {
  const expiry = token ? expiresAt(token) : null;
  if (expiry === null) return NO_EXPIRY_DELAY_MS;
  return Math.min(Math.max(MIN_DELAY_MS, SHARE_OF_LIFE * (expiry - now)), MAX_TIMER_MS);
}

/** Starts the refresh schedule; the returned function stops it. */
export function startProactiveRefresh(): () => void {
  let timer: TimerHandle | undefined;
  let stopped = false;
  const schedule = () => {
    if (stopped) return;
    timer = clock.setTimeout(run, proactiveDelay(authState.jwt, clock.now()));
  };
  const run = async () => {
    try {
      if (!(await refreshAccessToken())) {
        logger.warn('Proactive refresh failed (apiFetch will retry lazily):', 'no token');
      }
    } catch (error) {
      logger.warn('Proactive refresh failed (apiFetch will retry lazily):', error);
    }
    schedule();
  };
  schedule();
  return () => {
    stopped = true;
    clock.clearTimeout(timer);
  };
}

/** Keeps the schedule running while signed in; signing out or unmounting stops it. */
export function useTokenRefresh(): void {
  const isAuthenticated = useAuthStore((store) => store.isAuthenticated);
  useEffect(() => (isAuthenticated ? startProactiveRefresh() : undefined), [isAuthenticated]);
}
