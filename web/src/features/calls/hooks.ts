// View hooks over the call store and the voice connection machines.
import { useSnapshot } from 'valtio';
import { createStoreHook } from '../../lib/storeHook';
import { callState, connectionState, reconnectState } from './state';
import { VoiceReconnect } from './voiceReconnect';

export const useCallStore = createStoreHook(callState);

export interface VoiceConnectionView {
  phase: string;
  channelId: string | null;
  serverId: string | null;
  roomName: string | null;
  error: string | null;
  disconnectReason: string | null;
  isReconnecting: boolean;
  reconnectFailed: boolean;
  reconnectError: string | null;
  retry: () => Promise<void>;
  isConnected: boolean;
  isConnecting: boolean;
  hasError: boolean;
}

export function useVoiceConnection(): VoiceConnectionView {
  const connection = useSnapshot(connectionState);
  const fallback = useSnapshot(reconnectState);
  const phase = connection.phase;
  return {
    phase,
    channelId: connection.channelId,
    serverId: connection.serverId,
    roomName: connection.roomName,
    error: connection.error,
    disconnectReason: connection.disconnectReason,
    isReconnecting: fallback.isReconnecting,
    reconnectFailed: fallback.hasFailed,
    reconnectError: fallback.error,
    retry: VoiceReconnect.retryFallback,
    isConnected: phase === 'connected',
    isConnecting: phase === 'connecting' || phase === 'awaiting_credentials',
    hasError: phase === 'error' || fallback.hasFailed,
  };
}
