// The call actions: create, join, leave, cancel, ignore. Each answers a plain value and never
// throws; failures are toasted with their message and logged.
import { t } from '@lingui/core/macro';
import { toast } from '../../components/Toast';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { isRecord, nonEmptyText, type Raw } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { errorText } from '../../lib/result';
import { socketService as callSignalling, VoiceError } from '../../realtime/callSignalling';
import { removeActiveCall, writeActiveCall } from './activeCallRecord';
import { clearPendingRinging, handleCallDelete, participantsOf, updateCallParticipants } from './collections';
import { EMPTY_OVERLAY_STATE, emitOverlayCallState, hideOverlayWindow, showOverlayWindow } from './overlayFeed';
import { ports } from './ports';
import { objectOf, type CallContext } from './record';
import { callState, clearDevice, connectionState, getCurrentUserId, type CurrentCall } from './state';
import { VoiceConnectionManager } from './voiceConnection';
import { VoiceReconnect } from './voiceReconnect';
import {
  acceptableMediaUrl,
  applyMicrophonePermission,
  ensureSignalling,
  reportVoiceError,
  requestCredentials,
  requireCallSupport,
} from './voiceStep';

const logger = createLogger('callState');

export const JOIN_LOCK_MS = 30_000;

const createsInFlight = new Map<string, Promise<CreatedCall | null>>();
const joinsInFlight = new Map<string, Promise<boolean>>();

export type CreatedCall = CurrentCall & { needsJoin: boolean };

/** Forgets the requests in flight (a change of user). */
export function forgetCallRequests(): void {
  createsInFlight.clear();
  joinsInFlight.clear();
}

function namesTarget(context: Raw | undefined): boolean {
  return !!context && !!(context.channelId || context.recipientId || context.dmId);
}

/** The media server address the room connects to, refused unless it is a secure one. */
function mediaUrl(): string {
  const url = callState.livekit.serverUrl;
  if (!acceptableMediaUrl(url)) {
    throw new VoiceError(t`The voice server's address is not a secure one.`, 'VOICE_BAD_ENDPOINT');
  }
  return url;
}

async function postCreate(callType: string, context: CallContext, overrides: Raw): Promise<CreatedCall | null> {
  try {
    await requireCallSupport();
    const response = await apiFetch(API_ENDPOINTS.CALLS_V2, {
      method: 'POST',
      raw: true,
      body: {
        callType,
        context,
        config: { isVideo: false, maxParticipants: 50, recordingEnabled: false, ...overrides },
      },
    });
    const answer: unknown = await response.json();
    const body = isRecord(answer) ? answer : {};
    const id = nonEmptyText(body.id) ?? nonEmptyText(body.callId) ?? '';
    const record: CreatedCall = {
      ...body,
      id,
      callType: nonEmptyText(body.callType) ?? callType,
      context: (objectOf(body.context) as CallContext | undefined) ?? context,
      needsJoin: response.status !== 201,
    };
    callState.device.currentCall = record;
    callState.device.currentCallId = id;
    return record;
  } catch (error) {
    const message = errorText(error, t`Unknown error`);
    callState.device.error = message;
    toast.error(t`Failed to create call: ${message}`);
    return null;
  }
}

/** Starts a call; a server channel's call is the channel itself and needs no request. */
export function createCall(
  callType: string,
  context: CallContext,
  configOverrides: Raw = {},
): Promise<CreatedCall | null> {
  if (!getCurrentUserId()) {
    toast.error(t`Authentication required`);
    return Promise.resolve(null);
  }
  if (callType === 'server_channel' && context.channelId) {
    const record: CreatedCall = {
      id: context.channelId,
      callType: 'server_channel',
      context,
      needsJoin: false,
    };
    callState.device.currentCall = { id: record.id, callType: record.callType, context };
    callState.device.currentCallId = record.id;
    return Promise.resolve(record);
  }
  const key = context.channelId || context.recipientId || '';
  const shared = key ? createsInFlight.get(key) : undefined;
  if (shared) {
    logger.log(`Reusing in-flight createCall for ${key}`);
    return shared;
  }
  const request = postCreate(callType, context, configOverrides).finally(() => {
    if (key && createsInFlight.get(key) === request) createsInFlight.delete(key);
  });
  if (key) createsInFlight.set(key, request);
  return request;
}

export interface JoinOptions {
  skipApiJoin?: boolean;
  context?: CallContext;
}

function contextOf(call: CurrentCall | null | undefined): CallContext | undefined {
  return call ? (objectOf(call.context) as CallContext | undefined) : undefined;
}

function channelNameOf(context: CallContext | undefined): string {
  return nonEmptyText(context?.channelName) ?? nonEmptyText(context?.recipientName) ?? t`Voice Call`;
}

async function joinRecord(callId: string, isServerJoin: boolean, skipApiJoin: boolean, context?: CallContext) {
  if (skipApiJoin) {
    const current = callState.device.currentCall;
    if (current && (current.id === callId || current.callId === callId)) return { ...current };
    return isServerJoin
      ? { id: callId, callType: 'server_channel', context }
      : { id: callId, callType: '', context };
  }
  const answer: unknown = await apiFetch(API_ENDPOINTS.CALLS_V2_JOIN(callId), { method: 'POST' });
  const body = isRecord(answer) ? answer : {};
  return {
    ...body,
    id: nonEmptyText(body.id) ?? nonEmptyText(body.callId) ?? callId,
    callType: nonEmptyText(body.callType) ?? '',
    context: objectOf(body.context) as CallContext | undefined,
  };
}

async function voiceStep(callId: string, record: CurrentCall, given?: CallContext): Promise<void> {
  const context = contextOf(record);
  const channelId = nonEmptyText(context?.channelId) ?? '';
  const serverId = nonEmptyText(context?.serverId) ?? null;
  const roomName = `call-${callId}`;
  try {
    await requireCallSupport();
    await applyMicrophonePermission().catch(() => undefined);
    await ensureSignalling();
    const flags = ports().media.flags();
    const update = await requestCredentials(
      callId,
      { serverId: given?.serverId ?? null, channelId: given?.channelId ?? null },
      flags,
    );
    const attemptId = VoiceConnectionManager.startConnection(channelId, serverId);
    connectionState.connectionId = nonEmptyText(update.connectionId) ?? null;
    ports().voice.setContext({ channelId, serverId, connectionId: attemptId });
    const ok = await VoiceConnectionManager.handleCredentialsReceived(
      attemptId,
      update.endpoint || mediaUrl(),
      update.token,
      roomName,
    );
    if (!ok) logger.warn('VoiceConnectionManager failed to connect');
    ports().voice.startPermissionWatch(serverId, channelId || null);
  } catch (error) {
    reportVoiceError(error);
  }
}

function ensureActiveCall(callId: string, record: CurrentCall): void {
  const context = contextOf(record);
  const serverId = nonEmptyText(context?.serverId);
  const channelId = nonEmptyText(context?.channelId);
  const stored = callState.activeCalls[callId];
  if (stored) {
    if (serverId) stored.serverId = serverId;
    if (channelId) stored.channelId = channelId;
    return;
  }
  callState.activeCalls[callId] = {
    callId,
    callType: record.callType,
    status: 'active',
    ringing: [],
    participants: {},
    ...(serverId ? { serverId } : {}),
    ...(channelId ? { channelId } : {}),
  };
}

async function fetchParticipants(callId: string): Promise<unknown[] | null> {
  try {
    const answer: unknown = await apiFetch(API_ENDPOINTS.CALLS_V2_PARTICIPANTS(callId));
    const list = participantsOf(isRecord(answer) ? answer.participants : undefined);
    if (!list) return null;
    callState.device.participants = list;
    updateCallParticipants(callId, list);
    return list;
  } catch (error) {
    logger.warn('Error fetching call participants:', error);
    return null;
  }
}

async function runJoin(callId: string, isServerJoin: boolean, skipApiJoin: boolean, context?: CallContext) {
  const device = callState.device;
  device.isJoining = true;
  device._joiningCallId = callId;
  device.currentCallId = callId;
  device.error = null;
  device._joinStartTime = clock.now();
  // A join whose lock was taken over (stale) or cleared (the call was left) leaves the device alone.
  const stillMine = () => callState.device._joiningCallId === callId;
  let holdsDevice = false;
  try {
    const record = await joinRecord(callId, isServerJoin, skipApiJoin, context);
    if (!stillMine()) return false;
    holdsDevice = true;
    if (!namesTarget(contextOf(record)) && context) record.context = context;
    const id = nonEmptyText(record.id) ?? callId;
    Object.assign(callState.device, {
      currentCall: record,
      currentCallId: id,
      isJoining: false,
      _joiningCallId: null,
      _joinStartTime: null,
      isConnected: true,
      isInCall: true,
    });
    await voiceStep(callId, record, context);
    ensureActiveCall(callId, record);
    const recordContext = contextOf(record);
    writeActiveCall({
      callId,
      serverId: nonEmptyText(recordContext?.serverId) ?? null,
      channelId: nonEmptyText(recordContext?.channelId) ?? null,
      channelName: nonEmptyText(recordContext?.channelName) ?? null,
      roomName: `call-${callId}`,
    });
    void showOverlayWindow();
    const fetched = await fetchParticipants(callId);
    void emitOverlayCallState({
      isInCall: true,
      participants: fetched ?? [],
      channelName: channelNameOf(recordContext),
      callType: record.callType || 'voice',
    });
    return true;
  } catch (error) {
    if (!holdsDevice && !stillMine()) return false;
    const message = errorText(error, t`Unknown error`);
    Object.assign(callState.device, {
      error: message,
      isJoining: false,
      _joiningCallId: null,
      _joinStartTime: null,
      currentCallId: null,
      isConnected: false,
      isInCall: false,
    });
    toast.error(t`Failed to join call: ${message}`);
    return false;
  }
}

/** Joins a call; joins of the same call share one request, another call's join waits its turn. */
export function joinCall(callId: string, options: JoinOptions = {}): Promise<boolean> {
  const device = callState.device;
  const isServerJoin = !!options.context?.serverId || device.currentCall?.callType === 'server_channel';
  const skipApiJoin = options.skipApiJoin ?? isServerJoin;
  if (!callId) {
    toast.error(t`Cannot join call - invalid call ID`);
    return Promise.resolve(false);
  }
  if (!getCurrentUserId()) {
    toast.error(t`Authentication required`);
    return Promise.resolve(false);
  }
  if (device.currentCallId === callId && device.isInCall && callState.livekit.token) {
    return Promise.resolve(true);
  }
  const shared = joinsInFlight.get(callId);
  if (shared) return shared;
  const other = device._joiningCallId;
  if (other && other !== callId) {
    const age = clock.now() - (device._joinStartTime ?? 0);
    if (age > JOIN_LOCK_MS) {
      logger.warn(`Stale join lock detected (${Math.floor(age / 1000)}s old), clearing...`);
      joinsInFlight.delete(other);
      device.isJoining = false;
      device._joiningCallId = null;
      device._joinStartTime = null;
    } else {
      toast.error(t`Already joining another call. Please wait...`);
      return Promise.resolve(false);
    }
  }
  const join = runJoin(callId, isServerJoin, skipApiJoin, options.context).finally(() => {
    if (joinsInFlight.get(callId) === join) joinsInFlight.delete(callId);
  });
  joinsInFlight.set(callId, join);
  return join;
}

/** Ends the voice connection the client holds, without a reconnect after it. */
async function teardownVoice(): Promise<void> {
  VoiceReconnect.resetState();
  try {
    await VoiceConnectionManager.disconnect('user');
  } catch (error) {
    logger.error('Voice disconnect failed:', error);
  }
}

/** The device back to idle: no call, no room, no remembered call, the overlay told. */
export function resetDeviceState(): Promise<void> {
  removeActiveCall();
  clearDevice();
  const teardown = teardownVoice();
  try {
    ports().media.resetMediaState();
  } catch (error) {
    logger.warn('Voice media reset failed:', error);
  }
  void emitOverlayCallState(EMPTY_OVERLAY_STATE);
  void hideOverlayWindow();
  return teardown;
}

export async function leaveCall(): Promise<void> {
  const device = callState.device;
  const call = device.currentCall;
  if (!call) {
    logger.log('leaveCall: not in a call');
    return;
  }
  const callId = device.currentCallId ?? call.id;
  const me = getCurrentUserId();
  const stored = callState.activeCalls[callId];
  if (stored && me) delete stored.participants[me];
  if (call.callType !== 'server_channel') {
    try {
      await apiFetch(API_ENDPOINTS.CALLS_V2_LEAVE(callId), { method: 'POST' });
    } catch (error) {
      logger.warn('REST leave failed:', error);
    }
  }
  try {
    callSignalling.voiceDisconnect();
  } catch (error) {
    logger.warn('voiceDisconnect failed (non-critical):', error);
  }
  try {
    ports().voice.stopPermissionWatch();
    ports().voice.reset();
  } catch (error) {
    logger.warn('Voice state stop failed:', error);
  }
  await resetDeviceState();
}

export async function cancelCall(callId: string | null = callState.device.currentCallId): Promise<void> {
  if (callId) {
    try {
      await apiFetch(API_ENDPOINTS.CALLS_V2_CANCEL(callId), { method: 'POST' });
    } catch (error) {
      logger.warn('REST cancel failed:', error);
    }
    handleCallDelete({ callId });
  }
  await resetDeviceState();
}

/** Local only: the call stops ringing this user here. */
export function ignoreCall(callId: string): void {
  callState.ignoredCallIds[callId] = true;
  delete callState.incomingCalls[callId];
  const me = getCurrentUserId();
  if (me && callState.pendingRinging[callId]) clearPendingRinging(callId, [me]);
}

export function clearCallIntent(): void {
  callState.livekit.token = null;
  callState.device.isInCall = false;
}
