// The call store's listeners: on the call-signalling connection (registered once, before any
// connection exists, and kept across a view's cleanup) and on the window.
import { t } from '@lingui/core/macro';
import { toast } from '../../components/Toast';
import { isRecord, nonEmptyText, type Raw } from '../../lib/guards';
import { socketService as callSignalling } from '../../realtime/callSignalling';
import { participantsOf, updateCallParticipants } from './collections';
import { emitOverlayCallState, showOverlayWindow } from './overlayFeed';
import { objectOf, type CallContext } from './record';
import { restoreCallSession } from './restore';
import { callState } from './state';
import { VoiceConnectionManager } from './voiceConnection';
import { VOICE_ERROR_EVENT } from './voiceStep';

function recordOf(payload: unknown): Raw {
  return isRecord(payload) ? payload : {};
}

function currentCallId(): string | null {
  return callState.device.currentCallId;
}

function joinSuccess(payload: unknown): void {
  const body = recordOf(payload);
  const given = objectOf(body.context);
  const context = (given && Object.keys(given).length > 0 ? given : objectOf(callState.device.currentCall?.context)) as
    | CallContext
    | undefined;
  const callId = nonEmptyText(body.callId) ?? currentCallId() ?? '';
  if (callId === '') return;
  const callType = nonEmptyText(body.callType) ?? '';
  const participants = participantsOf(body.participants) ?? [];
  Object.assign(callState.device, {
    currentCall: { id: callId, callType, context },
    currentCallId: callId,
    participants,
    isConnected: true,
    isInCall: true,
    isJoining: false,
    _joiningCallId: null,
    _joinStartTime: null,
  });
  const serverId = nonEmptyText(context?.serverId);
  const channelId = nonEmptyText(context?.channelId);
  // A call already known keeps its other fields (the DM pair, its initiator).
  const known = callState.activeCalls[callId];
  if (known) known.status = 'active';
  else {
    callState.activeCalls[callId] = {
      callId,
      callType,
      status: 'active',
      ringing: [],
      participants: {},
      ...(serverId ? { serverId } : {}),
      ...(channelId ? { channelId } : {}),
    };
  }
  updateCallParticipants(callId, participants);
  void emitOverlayCallState({
    isInCall: true,
    participants,
    channelName: nonEmptyText(context?.channelName) ?? nonEmptyText(context?.recipientName) ?? t`Voice Call`,
    callType: callType || 'voice',
  });
  void showOverlayWindow();
  toast.success(t`Joined call successfully`);
}

function joinError(payload: unknown): void {
  const message = nonEmptyText(recordOf(payload).message) ?? null;
  Object.assign(callState.device, {
    error: message,
    isJoining: false,
    _joiningCallId: null,
    _joinStartTime: null,
    isConnected: false,
  });
  toast.error(t`Failed to join call: ${message ?? ''}`);
}

function setCurrentParticipants(list: ReturnType<typeof participantsOf> & object): void {
  callState.device.participants = list;
  const callId = currentCallId();
  if (callId) updateCallParticipants(callId, list);
}

function participantJoined(payload: unknown): void {
  const list = participantsOf(recordOf(payload).participants);
  if (list && list.length > 0) setCurrentParticipants(list);
}

function participantLeft(payload: unknown): void {
  const body = recordOf(payload);
  const userId = nonEmptyText(body.userId) ?? nonEmptyText(body.id);
  const remaining =
    participantsOf(body.remainingParticipants) ??
    callState.device.participants.filter((entry) => entry.userId !== userId);
  setCurrentParticipants(remaining);
}

function participantMediaUpdated(payload: unknown): void {
  const body = recordOf(payload);
  const userId = nonEmptyText(body.userId);
  const media = recordOf(body.mediaState);
  if (!userId) return;
  const entry = callState.device.participants.find((item) => item.userId === userId);
  if (entry) Object.assign(entry, media);
  const callId = currentCallId();
  const stored = callId ? callState.activeCalls[callId]?.participants[userId] : undefined;
  if (stored) Object.assign(stored, media);
}

/** Registers the call store's listeners on the signalling connection, once per page. */
export function initializeSocket(): void {
  if (callState.device._socketInitialized) return;
  callState.device._socketInitialized = true;
  callSignalling.onLasting('callJoinSuccess', joinSuccess);
  callSignalling.onLasting('callJoinError', joinError);
  callSignalling.onLasting('participantJoined', participantJoined);
  callSignalling.onLasting('participantLeft', participantLeft);
  callSignalling.onLasting('participantMediaUpdated', participantMediaUpdated);
}

function onVoiceError(event: Event): void {
  const detail = recordOf((event as CustomEvent<unknown>).detail);
  const message = nonEmptyText(detail.message) ?? t`Voice connection failed`;
  VoiceConnectionManager.markFailed(message);
  toast.error(message);
}

function onOnline(): void {
  void restoreCallSession();
}

let windowListeners = false;

/** The window's side: a failed voice step shown, the remembered call restored when online. */
export function installCallWindowListeners(): void {
  if (windowListeners) return;
  windowListeners = true;
  window.addEventListener(VOICE_ERROR_EVENT, onVoiceError);
  window.addEventListener('online', onOnline);
}
