// Media-server access tokens for a call's room. The signing key is a setting; without one a secret
// is drawn at start, so no secret is built in. The secret is never logged or answered.
import { randomBytes } from 'node:crypto';
import { AccessToken, TrackSource } from 'livekit-server-sdk';
import type { VoiceRights } from './rights';

export interface MediaSettings {
  /** The media server's address that clients are sent to. */
  url: string;
  apiKey: string;
  apiSecret: string;
  /** Lifetime of a media token. */
  tokenSeconds: number;
}

export const DEFAULT_MEDIA_URL = 'ws://127.0.0.1:7880';
export const DEFAULT_MEDIA_KEY = 'devkey';

export function mediaSettings(given: Partial<MediaSettings> = {}): MediaSettings {
  return {
    url: given.url ?? DEFAULT_MEDIA_URL,
    apiKey: given.apiKey ?? DEFAULT_MEDIA_KEY,
    apiSecret: given.apiSecret ?? randomBytes(32).toString('base64url'),
    tokenSeconds: given.tokenSeconds ?? 6 * 3600,
  };
}

export const mediaRoom = (callId: string) => `call-${callId}`;

/** The sources the member may publish: a microphone only with SPEAK, and so on. */
export function publishSources(rights: VoiceRights): TrackSource[] {
  return [
    ...(rights.speak ? [TrackSource.MICROPHONE] : []),
    ...(rights.useCamera ? [TrackSource.CAMERA] : []),
    ...(rights.screenShare ? [TrackSource.SCREEN_SHARE, TrackSource.SCREEN_SHARE_AUDIO] : []),
  ];
}

export interface MediaIdentity {
  userId: string;
  name: string;
}

export function mintMediaToken(
  settings: MediaSettings,
  callId: string,
  who: MediaIdentity,
  rights: VoiceRights,
): Promise<string> {
  const token = new AccessToken(settings.apiKey, settings.apiSecret, {
    identity: who.userId,
    name: who.name,
    ttl: settings.tokenSeconds,
  });
  const sources = publishSources(rights);
  token.addGrant({
    roomJoin: true,
    room: mediaRoom(callId),
    canSubscribe: true,
    canPublish: sources.length > 0,
    canPublishData: true,
    canPublishSources: sources,
  });
  return token.toJwt();
}
