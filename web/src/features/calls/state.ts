// The call store and the two observable machines beside it. Written only by this feature's actions,
// handlers and machines.
import { proxy } from 'valtio';
import { config } from '../../lib/config';
import type { Call, CallContext, CallParticipant } from './record';

/** The call the user is in: the full record, or the minimal one a join starts from. */
export interface CurrentCall {
  id: string;
  callId?: string;
  callType: string;
  context?: CallContext;
  [key: string]: unknown;
}

export interface DeviceState {
  currentCall: CurrentCall | null;
  currentCallId: string | null;
  participants: CallParticipant[];
  isJoining: boolean;
  _joiningCallId: string | null;
  _joinStartTime: number | null;
  isConnected: boolean;
  isInCall: boolean;
  error: string | null;
  _socketInitialized: boolean;
}

export interface CallState {
  activeCalls: Record<string, Call>;
  incomingCalls: Record<string, Call>;
  dmCallsByPair: Record<string, string>;
  channelCalls: Record<string, string>;
  ignoredCallIds: Record<string, true>;
  pendingRinging: Record<string, string[]>;
  initiatedRecipients: Record<string, string[]>;
  device: DeviceState;
  livekit: { token: string | null; serverUrl: string };
}

export type Phase =
  | 'idle'
  | 'awaiting_credentials'
  | 'connecting'
  | 'connected'
  | 'reconnecting'
  | 'disconnecting'
  | 'error';

export interface ConnectionState {
  phase: Phase;
  attemptId: number;
  connectionId: string | null;
  channelId: string | null;
  serverId: string | null;
  roomName: string | null;
  livekitUrl: string | null;
  livekitToken: string | null;
  disconnectReason: string | null;
  error: string | null;
  lastConnectTime: number;
  isLocalDisconnecting: boolean;
}

export interface ReconnectState {
  isReconnecting: boolean;
  hasFailed: boolean;
  error: string | null;
}

function idleDevice(socketInitialized: boolean): DeviceState {
  return {
    currentCall: null,
    currentCallId: null,
    participants: [],
    isJoining: false,
    _joiningCallId: null,
    _joinStartTime: null,
    isConnected: false,
    isInCall: false,
    error: null,
    _socketInitialized: socketInitialized,
  };
}

/** A map keyed by outside ids, without a prototype, so an id like "__proto__" is an ordinary key. */
export function keyedMap<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>;
}

export const callState = proxy<CallState>({
  activeCalls: keyedMap(),
  incomingCalls: keyedMap(),
  dmCallsByPair: keyedMap(),
  channelCalls: keyedMap(),
  ignoredCallIds: keyedMap(),
  pendingRinging: keyedMap(),
  initiatedRecipients: keyedMap(),
  device: idleDevice(false),
  livekit: { token: null, serverUrl: config.mediaServerUrl },
});

/** The voice connection before any attempt: attempt 0, no throttle. */
export const initialConnectionState = (): ConnectionState => ({
  phase: 'idle',
  attemptId: 0,
  connectionId: null,
  channelId: null,
  serverId: null,
  roomName: null,
  livekitUrl: null,
  livekitToken: null,
  disconnectReason: null,
  error: null,
  lastConnectTime: 0,
  isLocalDisconnecting: false,
});

export const connectionState = proxy<ConnectionState>(initialConnectionState());

export const reconnectState = proxy<ReconnectState>({
  isReconnecting: false,
  hasFailed: false,
  error: null,
});

let currentUserId: string | null = null;

/** Who the call store answers for; the realtime wiring sets it on every change of session. */
export function setCurrentUserId(id: string | null): void {
  currentUserId = id || null;
}

export function getCurrentUserId(): string | null {
  return currentUserId;
}

/** Clears the device's call fields; the listeners stay registered. */
export function clearDevice(): void {
  callState.device = idleDevice(callState.device._socketInitialized);
  callState.livekit.token = null;
}

/** Everything of the signed-in user, dropped on a change of user. */
export function resetCallCollections(): void {
  callState.activeCalls = keyedMap();
  callState.incomingCalls = keyedMap();
  callState.dmCallsByPair = keyedMap();
  callState.channelCalls = keyedMap();
  callState.ignoredCallIds = keyedMap();
  callState.pendingRinging = keyedMap();
  callState.initiatedRecipients = keyedMap();
  clearDevice();
  callState.livekit.serverUrl = config.mediaServerUrl;
}
