// Activity and idle detection run once per sign-in and stop at sign-out or when the root view goes.
import { QueryClientContext } from '@tanstack/react-query';
import { useContext, useEffect, useRef } from 'react';
import { loadActivityDetection, loadIdleDetection } from '../../features/activity';
import { authState, useAuthStore } from '../../features/auth';
import { createLogger } from '../../lib/logger';

const logger = createLogger('App');

const failed = (error: unknown) => logger.error('Could not load presence detection:', error);

export function usePresenceDetection(): void {
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  // The request cache's client arrives with the signed-in side; until then there is none.
  const queryClient = useContext(QueryClientContext);
  const started = useRef(false);

  useEffect(() => {
    if (!isAuthenticated || !queryClient || started.current) return;
    started.current = true;
    void loadActivityDetection().then((module) => module.startActivityDetection(), failed);
    const userId = authState.user?.id;
    if (userId) void loadIdleDetection().then((module) => module.startIdleDetection(userId), failed);
    return () => {
      started.current = false;
      void loadActivityDetection().then((module) => module.stopActivityDetection(), failed);
      void loadIdleDetection().then((module) => module.stopIdleDetection(), failed);
    };
  }, [isAuthenticated, queryClient]);
}
