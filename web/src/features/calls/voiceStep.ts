// The voice step of a join and of a reconnect: signalling, credentials, the media room. Each check
// fails with a VoiceError whose message the user sees.
import { t } from '@lingui/core/macro';
import { microphonePermission, webRtcSupported } from '../../lib/capabilities';
import { createLogger } from '../../lib/logger';
import {
  socketService as callSignalling,
  VoiceError,
  type VoiceFlags,
  type VoiceServerUpdate,
} from '../../realtime/callSignalling';
import { ports } from './ports';
import { callState } from './state';

const logger = createLogger('voiceStep');

export const VOICE_ERROR_EVENT = 'vornel:voice-error';

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

/** A media endpoint the client accepts: wss: anywhere, ws: on loopback only. */
export function acceptableMediaUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol === 'wss:') return true;
  return parsed.protocol === 'ws:' && LOOPBACK.has(parsed.hostname);
}

/** Refuses at once where the web view cannot run calls (the shell's engine has no WebRTC). */
export async function requireCallSupport(): Promise<void> {
  if (await webRtcSupported()) return;
  throw new VoiceError(
    t`Calls need WebRTC, which this window does not support. Open Vornel in a browser to join voice.`,
    'WEBRTC_UNSUPPORTED',
  );
}

/** Applies the browser's microphone permission to the voice media state. */
export async function applyMicrophonePermission(): Promise<void> {
  const state = await microphonePermission();
  if (state !== 'unknown') ports().media.setMicrophonePermission(state);
}

/** Opens the signalling connection when it is down. */
export async function ensureSignalling(): Promise<void> {
  if (callSignalling.connected()) return;
  try {
    await callSignalling.connect();
  } catch (error) {
    logger.warn('Call signalling connect failed:', error);
  }
}

/** Asks for credentials; keeps the token and an accepted endpoint. */
export async function requestCredentials(
  callId: string,
  context: { serverId?: string | null; channelId?: string | null },
  flags: VoiceFlags,
): Promise<VoiceServerUpdate> {
  const update = await callSignalling.voiceConnect(callId, context, flags);
  if (update.endpoint && !acceptableMediaUrl(update.endpoint)) {
    throw new VoiceError(t`The voice server's address is not a secure one.`, 'VOICE_BAD_ENDPOINT');
  }
  callState.livekit.token = update.token;
  if (update.endpoint) callState.livekit.serverUrl = update.endpoint;
  return update;
}

function codeOf(error: unknown): string {
  return error instanceof VoiceError ? error.code : 'VOICE_UNKNOWN_ERROR';
}

/** Logs a failed voice step and tells the page. */
export function reportVoiceError(error: unknown): void {
  const code = codeOf(error);
  const message = error instanceof Error ? error.message : String(error);
  logger.error(`Voice connect failed [${code}]:`, message);
  window.dispatchEvent(new CustomEvent(VOICE_ERROR_EVENT, { detail: { code, message } }));
}
