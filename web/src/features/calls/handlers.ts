// The call store's realtime processors. Each catches and logs its own failure.
import { t } from '@lingui/core/macro';
import { toast } from '../../components/Toast';
import { app } from '../../lib/appPort';
import { isRecord, nonEmptyText, text, type Raw } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import type { Processor } from '../../realtime/eventRouter';
import type { ProcessorTable } from '../../realtime/processors';
import { writeActiveCall } from './activeCallRecord';
import { joinCall, resetDeviceState } from './actions';
import {
  handleCallCreate,
  handleCallDelete,
  handleCallsSync,
  handleCallUpdate,
  participantsOf,
  updateCallParticipants,
} from './collections';
import { emitOverlayCallState } from './overlayFeed';
import { ports } from './ports';
import { callIdOf, objectOf } from './record';
import { callState } from './state';
import { VoiceConnectionManager } from './voiceConnection';
import { VoiceReconnect } from './voiceReconnect';

const logger = createLogger('callProc');

function guarded(label: string, handler: (payload: Raw) => void | Promise<void>): Processor {
  return async (payload) => {
    try {
      await handler(isRecord(payload) ? payload : {});
    } catch (error) {
      logger.error(label, error);
    }
  };
}

function isCurrent(callId: string): boolean {
  return callId !== '' && callState.device.currentCallId === callId;
}

/** CALL_DELETE: the call goes; when it is the user's, the device returns to idle. */
async function callDelete(payload: Raw): Promise<void> {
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
async function callEnd(payload: Raw): Promise<void> {
  const callId = callIdOf(payload);
  const current = isCurrent(callId);
  const context = objectOf(callState.device.currentCall?.context);
  handleCallDelete(payload);
  if (!current) return;
  const reason = nonEmptyText(payload.reason) ?? 'ended';
  const cancelled = reason === 'cancelled' || reason === 'initiator_cancelled';
  window.dispatchEvent(new CustomEvent(cancelled ? 'callCancelled' : 'callEnded', { detail: { callId, reason } }));
  const serverId = nonEmptyText(context?.serverId);
  const channelId = nonEmptyText(context?.channelId);
  if (serverId && channelId) {
    window.dispatchEvent(new CustomEvent('markChannelAsLeft', { detail: { serverId, channelId } }));
  }
  await resetDeviceState();
  toast.info(nonEmptyText(payload.message) ?? t`Call ended: ${reason}`);
}

function participantsUpdate(payload: Raw): void {
  updateCallParticipants(callIdOf(payload), payload.participants);
}

function statusUpdate(payload: Raw): void {
  const callId = callIdOf(payload);
  updateCallParticipants(callId, payload.participants);
  const list = participantsOf(payload.participants);
  if (isCurrent(callId) && list) callState.device.participants = list;
}

/** A moderator moved the user to another voice channel. */
export async function handleVoiceChannelMove(payload: Raw): Promise<void> {
  const serverId = text(payload.serverId);
  const toChannelId = text(payload.toChannelId);
  const toCallId = nonEmptyText(payload.toCallId) ?? toChannelId;
  const toChannelName = nonEmptyText(payload.toChannelName);
  await VoiceConnectionManager.disconnect('user');
  VoiceReconnect.resetState();
  const media = ports().media;
  if (typeof payload.serverMute === 'boolean') media.applyServerMute(payload.serverMute);
  if (typeof payload.serverDeaf === 'boolean') media.applyServerDeafen(payload.serverDeaf);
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

async function voiceChannelMove(payload: Raw): Promise<void> {
  logger.log(`VOICE_CHANNEL_MOVE: ${text(payload.fromChannelId)} -> ${text(payload.toChannelId)}`);
  ports().voice.forgetServerFlags();
  await handleVoiceChannelMove(payload);
  const serverId = text(payload.serverId);
  const channelId = text(payload.toChannelId);
  if (serverId && channelId) {
    app().navigateTo(`/servers/${pathSegment(serverId)}/channels/${pathSegment(channelId)}`);
  }
  const name = nonEmptyText(payload.toChannelName) ?? t`another channel`;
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
  CALL_USER_JOIN: guarded('CALL_USER_JOIN handler error:', participantsUpdate),
  CALL_USER_LEAVE: guarded('CALL_USER_LEAVE handler error:', participantsUpdate),
  CALL_CHANNEL_END: guarded('CALL_CHANNEL_END handler error:', callDelete),
  CALL_STATUS_UPDATE: guarded('CALL_STATUS_UPDATE handler error:', statusUpdate),
  CALL_END: guarded('CALL_END handler error:', callEnd),
};

/** The call part of the voice processor; the voice state adds VOICE_STATE_UPDATE and VOICE_STATE_SYNC. */
export const callVoiceProc: ProcessorTable = {
  CALL_CREATE: guarded('CALL_CREATE handler error:', (payload) => void handleCallCreate(payload)),
  CALL_UPDATE: guarded('CALL_UPDATE handler error:', handleCallUpdate),
  CALL_DELETE: guarded('CALL_DELETE handler error:', callDelete),
  CALL_SYNC: guarded('CALL_SYNC handler error:', handleCallsSync),
  VOICE_SERVER_UPDATE: guarded('VOICE_SERVER_UPDATE handler error:', (payload) =>
    logger.log('VOICE_SERVER_UPDATE for call', callIdOf(payload)),
  ),
  VOICE_CHANNEL_MOVE: guarded('VOICE_CHANNEL_MOVE error:', voiceChannelMove),
};
