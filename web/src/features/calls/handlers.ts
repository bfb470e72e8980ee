// The call store's realtime processors. Each catches and logs its own failure.
import { t } from '@lingui/core/macro';
import { toast } from '../../components/Toast';
import { app } from '../../lib/appPort';
import { nonEmptyText } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import type { Processor } from '../../realtime/eventRouter';
import { guardedProcessor, type EventPayload, type ProcessorTable } from '../../realtime/processors';
import { writeActiveCall } from './activeCallRecord';
import { joinCall, resetDeviceState } from './actions';
import {
  handleCallCreate,
  handleCallDelete,
  handleCallsSync,
  handleCallUpdate,
  updateCallParticipants,
} from './collections';
import { emitOverlayCallState } from './overlayFeed';
import { ports } from './ports';
import { callIdOf, objectOf, participantList } from './record';
import { callState } from './state';
import { VoiceConnectionManager } from './voiceConnection';
import { VoiceReconnect } from './voiceReconnect';

const logger = createLogger('callProc');

type CallEvent =
  | 'CALL_USER_JOIN'
  | 'CALL_USER_LEAVE'
  | 'CALL_CHANNEL_END'
  | 'CALL_STATUS_UPDATE'
  | 'CALL_END'
  | 'CALL_CREATE'
  | 'CALL_UPDATE'
  | 'CALL_DELETE'
  | 'CALL_SYNC'
  | 'VOICE_SERVER_UPDATE'
  | 'VOICE_CHANNEL_MOVE';

/** Each handler catches and logs its own failure. */
function guarded<E extends CallEvent>(
  event: E,
  handler: (payload: EventPayload<E>) => unknown,
  label = `${event} handler error:`,
): Processor {
  return guardedProcessor(event, (payload) => handler(payload), (error) => logger.error(label, error));
}

function isCurrent(callId: string): boolean {
  return callId !== '' && callState.device.currentCallId === callId;
}

/** CALL_DELETE: the call goes; when it is the user's, the device returns to idle. */
async function callDelete(payload: EventPayload<'CALL_DELETE' | 'CALL_CHANNEL_END'>): Promise<void> {
  const callId = callIdOf(payload);
  const current = isCurrent(callId);
  handleCallDelete(payload);
  if (!current) return;
  try {
    ports().voice.stopPermissionWatch();
    ports().voice.forgetServerFlags();
    await resetDeviceState();
  } catch (error) {
    logger.error('CALL_DELETE device cleanup error:', error);
  }
}

/** CALL_END: like a delete, and the user hears why. */
async function callEnd(payload: EventPayload<'CALL_END'>): Promise<void> {
  const callId = callIdOf(payload);
  const current = isCurrent(callId);
  const context = objectOf(callState.device.currentCall?.context);
  handleCallDelete(payload);
  if (!current) return;
  const reason = payload.reason || 'ended';
  const cancelled = reason === 'cancelled' || reason === 'initiator_cancelled';
  window.dispatchEvent(new CustomEvent(cancelled ? 'callCancelled' : 'callEnded', { detail: { callId, reason } }));
  const serverId = nonEmptyText(context?.serverId);
  const channelId = nonEmptyText(context?.channelId);
  if (serverId && channelId) {
    window.dispatchEvent(new CustomEvent('markChannelAsLeft', { detail: { serverId, channelId } }));
  }
  await resetDeviceState();
  toast.info(payload.message || t`Call ended: ${reason}`);
}

type ParticipantsPayload = EventPayload<'CALL_USER_JOIN' | 'CALL_USER_LEAVE' | 'CALL_STATUS_UPDATE'>;

function participantsUpdate(payload: ParticipantsPayload): void {
  updateCallParticipants(callIdOf(payload), payload.participants);
}

function statusUpdate(payload: ParticipantsPayload): void {
  const callId = callIdOf(payload);
  updateCallParticipants(callId, payload.participants);
  if (isCurrent(callId)) callState.device.participants = participantList(payload.participants);
}

/** A moderator moved the user to another voice channel. */
export async function handleVoiceChannelMove(payload: EventPayload<'VOICE_CHANNEL_MOVE'>): Promise<void> {
  const { serverId, toChannelId } = payload;
  const toCallId = payload.toCallId || toChannelId;
  const toChannelName = payload.toChannelName || undefined;
  await VoiceConnectionManager.disconnect('user');
  VoiceReconnect.resetState();
  const media = ports().media;
  if (payload.serverMute !== undefined) media.applyServerMute(payload.serverMute);
  if (payload.serverDeaf !== undefined) media.applyServerDeafen(payload.serverDeaf);
  const context = { serverId, channelId: toChannelId, ...(toChannelName ? { channelName: toChannelName } : {}) };
  try {
    await joinCall(toCallId, { context });
  } catch (error) {
    logger.warn('Move join failed:', error);
  }
  writeActiveCall({ callId: toCallId, serverId, channelId: toChannelId });
  void emitOverlayCallState({
    isInCall: true,
    participants: callState.device.participants,
    channelName: toChannelName ?? '',
    callType: 'server_channel',
  });
}

async function voiceChannelMove(payload: EventPayload<'VOICE_CHANNEL_MOVE'>): Promise<void> {
  logger.log(`VOICE_CHANNEL_MOVE: ${payload.fromChannelId ?? ''} -> ${payload.toChannelId}`);
  ports().voice.forgetServerFlags();
  await handleVoiceChannelMove(payload);
  app().navigateTo(`/servers/${pathSegment(payload.serverId)}/channels/${pathSegment(payload.toChannelId)}`);
  const name = payload.toChannelName || t`another channel`;
  toast.info(t`You were moved to ${name} by an admin`);
}

const accepted: Processor = () => undefined;

export const callProc: ProcessorTable = {
  CALL_STARTED: accepted,
  CALL_ENDED: accepted,
  CALL_PARTICIPANT_JOIN: accepted,
  CALL_PARTICIPANT_LEAVE: accepted,
  CALL_PARTICIPANT_UPDATE: accepted,
  CALL_ANSWERED: accepted,
  CALL_IGNORED: accepted,
  CALL_USER_JOIN: guarded('CALL_USER_JOIN', participantsUpdate),
  CALL_USER_LEAVE: guarded('CALL_USER_LEAVE', participantsUpdate),
  CALL_CHANNEL_END: guarded('CALL_CHANNEL_END', callDelete),
  CALL_STATUS_UPDATE: guarded('CALL_STATUS_UPDATE', statusUpdate),
  CALL_END: guarded('CALL_END', callEnd),
};

/** The call part of the voice processor; the voice state adds VOICE_STATE_UPDATE and VOICE_STATE_SYNC. */
export const callVoiceProc: ProcessorTable = {
  CALL_CREATE: guarded('CALL_CREATE', (payload) => void handleCallCreate(payload)),
  CALL_UPDATE: guarded('CALL_UPDATE', handleCallUpdate),
  CALL_DELETE: guarded('CALL_DELETE', callDelete),
  CALL_SYNC: guarded('CALL_SYNC', handleCallsSync),
  VOICE_SERVER_UPDATE: guarded('VOICE_SERVER_UPDATE', (payload) =>
    logger.log('VOICE_SERVER_UPDATE for call', callIdOf(payload)),
  ),
  VOICE_CHANNEL_MOVE: guarded('VOICE_CHANNEL_MOVE', voiceChannelMove, 'VOICE_CHANNEL_MOVE error:'),
};
