// The phase machine of the voice connection. Every answer carries the attempt it belongs to; an
// answer of an older attempt is ignored, and a room that connected for one is disconnected.
import { t } from '@lingui/core/macro';
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { describeError } from '../../lib/result';
import { socketService as callSignalling } from '../../realtime/callSignalling';
import { ports } from './ports';
import { connectionState as state, initialConnectionState } from './state';

const logger = createLogger('VoiceConnectionManager');

export const START_THROTTLE_MS = 1000;
export const CREDENTIALS_TIMEOUT_MS = 5000;

let credentialsTimer: TimerHandle | undefined;
let inFlight = false;

function cancelTimer(): void {
  clock.clearTimeout(credentialsTimer);
  credentialsTimer = undefined;
}

function isCurrent(attemptId: number): boolean {
  return attemptId === state.attemptId;
}

function fail(message: string): void {
  cancelTimer();
  inFlight = false;
  state.phase = 'error';
  state.error = message;
}

/** Starts an attempt; answers its id, or the current id when throttled or one is in flight. */
function startConnection(channelId: string | null, serverId: string | null): number {
  const now = clock.now();
  if (state.lastConnectTime !== 0 && now - state.lastConnectTime < START_THROTTLE_MS) {
    logger.warn('Connection throttled — too soon after last attempt');
    return state.attemptId;
  }
  if (inFlight) {
    logger.warn('Connection already in flight — ignoring');
    return state.attemptId;
  }
  cancelTimer();
  state.attemptId += 1;
  const attemptId = state.attemptId;
  state.phase = 'awaiting_credentials';
  state.channelId = channelId;
  state.serverId = serverId;
  state.error = null;
  state.disconnectReason = null;
  state.isLocalDisconnecting = false;
  state.lastConnectTime = now;
  credentialsTimer = clock.setTimeout(() => {
    credentialsTimer = undefined;
    if (isCurrent(attemptId) && state.phase === 'awaiting_credentials') {
      fail(t`Voice server did not respond in time`);
    }
  }, CREDENTIALS_TIMEOUT_MS);
  return attemptId;
}

async function handleCredentialsReceived(
  attemptId: number,
  url: string | null | undefined,
  token: string | null | undefined,
  roomName: string,
): Promise<boolean> {
  if (!isCurrent(attemptId)) return false;
  cancelTimer();
  if (!url || !token) {
    fail(t`Missing voice server credentials`);
    return false;
  }
  state.livekitUrl = url;
  state.livekitToken = token;
  state.roomName = roomName;
  state.phase = 'connecting';
  inFlight = true;
  const media = ports().room;
  let room: unknown = null;
  try {
    if (!media.hasLiveRoom(roomName)) {
      room = await media.initializeRoom(url, token, roomName);
      await media.connectToRoom();
    }
  } catch (error) {
    if (!isCurrent(attemptId)) return false;
    fail(describeError(error));
    return false;
  }
  if (!isCurrent(attemptId)) {
    if (room) await media.releaseRoom(room);
    return false;
  }
  state.phase = 'connected';
  inFlight = false;
  if (callSignalling.connected()) {
    callSignalling.emit('voiceConnectionConfirmed', { callId: roomName.replace(/^call-/, '') });
  }
  return true;
}

function markReconnecting(attemptId: number): void {
  if (isCurrent(attemptId)) state.phase = 'reconnecting';
}

function markReconnected(attemptId: number): void {
  if (isCurrent(attemptId)) state.phase = 'connected';
}

function handleUnexpectedDisconnect(attemptId: number, reason?: string): void {
  if (!isCurrent(attemptId) || state.isLocalDisconnecting) return;
  inFlight = false;
  state.phase = 'error';
  state.disconnectReason = 'error';
  state.error = reason || t`Connection lost`;
}

/** A voice step that failed outside the machine (signalling, capability): shown as "error". */
function markFailed(message: string): void {
  fail(message);
}

async function disconnect(reason = 'user'): Promise<void> {
  // A connect still running belongs to an attempt the user has left: make it stale.
  if (inFlight || state.phase === 'awaiting_credentials') state.attemptId += 1;
  inFlight = false;
  state.isLocalDisconnecting = reason === 'user';
  state.phase = 'disconnecting';
  state.disconnectReason = reason;
  cancelTimer();
  const attemptId = state.attemptId;
  try {
    await ports().room.disconnectFromRoom();
  } catch (error) {
    logger.error('Media room disconnect failed:', error);
  }
  // An attempt started while the room closed owns the state now.
  if (state.attemptId !== attemptId) return;
  state.phase = 'idle';
  state.connectionId = null;
  state.channelId = null;
  state.serverId = null;
  state.roomName = null;
  state.livekitUrl = null;
  state.livekitToken = null;
  state.error = null;
  queueMicrotask(() => {
    state.isLocalDisconnecting = false;
  });
}

/** Back to the start: attempt 0, no throttle (a change of user, and tests). */
function reset(): void {
  cancelTimer();
  inFlight = false;
  Object.assign(state, initialConnectionState());
}

export const VoiceConnectionManager = {
  startConnection,
  handleCredentialsReceived,
  markReconnecting,
  markReconnected,
  handleUnexpectedDisconnect,
  markFailed,
  disconnect,
  reset,
};
