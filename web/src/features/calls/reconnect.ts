// The fallback's callback: a fresh voice step for the channel the machine was connected to.
import { t } from '@lingui/core/macro';
import { nonEmptyText } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { socketService as callSignalling, VoiceError } from '../../realtime/callSignalling';
import { ports } from './ports';
import { callState, connectionState, getCurrentUserId } from './state';
import { VoiceConnectionManager } from './voiceConnection';
import { VoiceReconnect } from './voiceReconnect';
import { acceptableMediaUrl, requestCredentials, requireCallSupport } from './voiceStep';

const logger = createLogger('attemptVoiceReconnect');

function refuse(message: string, code = 'VOICE_RECONNECT_FAILED'): never {
  throw new VoiceError(message, code);
}

export async function attemptVoiceReconnect(): Promise<void> {
  const channelId = connectionState.channelId;
  const serverId = connectionState.serverId;
  if (!channelId) refuse(t`No voice channel context for reconnect`);
  if (!getCurrentUserId()) refuse(t`Not authenticated — cannot reconnect`);
  if (!callSignalling.connected()) refuse(t`Call socket not connected — cannot reconnect`);
  await requireCallSupport();
  const media = ports().media;
  media.stopVideoAndStream();
  const callId = callState.device.currentCallId;
  if (!callId) refuse(t`No active call ID for reconnect`);
  const { selfMute, selfDeaf } = media.flags();
  const update = await requestCredentials(
    callId,
    { serverId, channelId },
    { selfMute, selfDeaf, selfVideo: false, selfStream: false },
  );
  const previous = connectionState.attemptId;
  const attemptId = VoiceConnectionManager.startConnection(channelId, serverId);
  if (attemptId === previous) refuse(t`Connection throttled or already in flight`);
  const connectionId = nonEmptyText(update.connectionId) ?? null;
  connectionState.connectionId = connectionId;
  const url = update.endpoint || callState.livekit.serverUrl;
  if (!acceptableMediaUrl(url)) refuse(t`The voice server's address is not a secure one.`, 'VOICE_BAD_ENDPOINT');
  const ok = await VoiceConnectionManager.handleCredentialsReceived(attemptId, url, update.token, `call-${callId}`);
  if (!ok) refuse(t`VoiceConnectionManager failed to connect`);
  logger.log(`Reconnected successfully (attempt ${attemptId}, connection ${connectionId ?? 'none'})`);
  const voice = ports().voice;
  if (serverId) voice.startPermissionWatch(serverId, channelId);
  voice.setContext({ channelId, serverId, connectionId: attemptId });
  voice.queueChange({ selfMute, selfDeaf });
}

/**
 * The media room dropped. A teardown the client started, or a machine already idle, needs nothing;
 * any other drop is an error and enters the fallback.
 */
export function onRoomDisconnected(attemptId: number, reason?: string): Promise<void> {
  if (connectionState.phase === 'idle' || connectionState.isLocalDisconnecting) return Promise.resolve();
  VoiceConnectionManager.handleUnexpectedDisconnect(attemptId, reason);
  return VoiceReconnect.beginFallback(reason ?? 'disconnected');
}
