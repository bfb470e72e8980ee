// The root view's hold on the gateway: connected while a user is signed in, down otherwise.
import { useCallback, useEffect, useRef, useSyncExternalStore } from 'react';
import { sessionSnapshot, watchSession } from './session';
import { socketService } from './socketService';

const subscribeStatus = (listener: () => void) => socketService.subscribeStatus(listener);
const isConnectedNow = () => socketService.isConnected;

export function useSocket(): { isConnected: boolean; refresh: () => boolean } {
  const session = useSyncExternalStore(watchSession, sessionSnapshot);
  const isConnected = useSyncExternalStore(subscribeStatus, isConnectedNow);
  const connectedUser = useRef<string | null>(null);

  const userId = session.isAuthenticated ? session.userId : null;
  useEffect(() => {
    if (userId) {
      if (connectedUser.current !== userId) {
        connectedUser.current = userId;
        socketService.connect(userId);
      }
    } else if (connectedUser.current !== null) {
      connectedUser.current = null;
      socketService.disconnect();
    }
  }, [userId]);

  const refresh = useCallback(() => socketService.refresh(), []);
  return { isConnected, refresh };
}
