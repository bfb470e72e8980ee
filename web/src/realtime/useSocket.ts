// The root view's view of the gateway. The session starts and stops the connection; views only
// follow its status and may ask for a refresh.
import { useSyncExternalStore } from 'react';
import { socketService, type GatewayStatus } from './socketService';

const subscribeStatus = (listener: () => void) => socketService.subscribeStatus(listener);
const statusNow = () => socketService.status();
const refresh = () => socketService.refresh();

export function useSocket(): {
  status: GatewayStatus;
  isConnected: boolean;
  refresh: () => boolean;
} {
  const status = useSyncExternalStore(subscribeStatus, statusNow);
  return { status, isConnected: status === 'up', refresh };
}
