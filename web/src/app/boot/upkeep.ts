// What keeps a signed-in client fresh: gateway refreshes on start, focus, network and a timer.
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { clock } from '../../lib/clock';
import { serverActions } from '../../features/servers';
import { getBlockedUsers } from '../../features/social';
import { createLogger } from '../../lib/logger';
import { useOnline } from '../../lib/online';
import { KEPT_SESSION_KEYS } from '../../lib/storageKeys';
import { socketService } from '../../realtime/socketService';
import { setNavigationFunction } from '../services/navigation';

const logger = createLogger('App');

const FIRST_REFRESH_MS = 1_000;
const SECOND_REFRESH_MS = 2_000;
const PERIODIC_REFRESH_MS = 300_000;

function clearSessionStorage(): void {
  try {
    for (const key of Object.keys(sessionStorage)) {
      if (!KEPT_SESSION_KEYS.includes(key)) sessionStorage.removeItem(key);
    }
  } catch (error) {
    logger.warn('Could not clear session storage:', error);
  }
}

export function useSignedInUpkeep(userId: string | null): void {
  const isOnline = useOnline();
  const everAuthenticated = useRef(false);
  const previousUser = useRef<string | null>(null);
  const loadedFor = useRef<string | null>(null);
  const navigate = useNavigate();

  useEffect(() => {
    setNavigationFunction((path) => void navigate(path));
    return () => setNavigationFunction(null);
  }, [navigate]);

  useEffect(() => {
    if (!userId || everAuthenticated.current) return;
    let second: ReturnType<typeof clock.setTimeout> | undefined;
    // Marked when the first refresh runs, so a StrictMode remount (which cancels it) schedules it again.
    const first = clock.setTimeout(() => {
      everAuthenticated.current = true;
      socketService.refresh();
      second = clock.setTimeout(() => {
        if (!socketService.isConnected) socketService.refresh();
      }, SECOND_REFRESH_MS);
    }, FIRST_REFRESH_MS);
    return () => {
      clock.clearTimeout(first);
      clock.clearTimeout(second);
    };
  }, [userId]);

  useEffect(() => {
    const previous = previousUser.current;
    previousUser.current = userId;
    if (previous && previous !== userId) {
      logger.log(`Signed-in user changed from ${previous} to ${userId ?? 'none'}`);
      clearSessionStorage();
    }
  }, [userId]);

  useEffect(() => {
    if (!userId) {
      loadedFor.current = null;
      return;
    }
    if (loadedFor.current === userId) return;
    loadedFor.current = userId;
    serverActions.initializeWithPersistedData();
    void getBlockedUsers();
  }, [userId]);

  useEffect(() => {
    if (!userId) return;
    const onOnline = () => socketService.refresh();
    const onVisibility = () => {
      if (document.visibilityState === 'visible') socketService.refresh();
    };
    window.addEventListener('online', onOnline);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      window.removeEventListener('online', onOnline);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [userId]);

  useEffect(() => {
    if (!userId || !isOnline) return;
    const timer = setInterval(() => socketService.refresh(), PERIODIC_REFRESH_MS);
    return () => clearInterval(timer);
  }, [userId, isOnline]);
}

export function documentTitle(unread: number): string {
  return unread > 0 ? `(${unread}) Vornel` : 'Vornel';
}

/** While signed in: the unread total in brackets before the name. */
export function useDocumentTitle(unread: number): void {
  useEffect(() => {
    document.title = documentTitle(unread);
  }, [unread]);
}
