// Media-server access tokens for a call's room. The signing key is a setting; without one a secret
// is drawn at start, so no secret is built in. The secret is never logged or answered.
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';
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

export interface VerifiedJoin {
  identity: string;
  name: string;
  room: string;
  canPublishSources: string[];
}

function decodePart(part: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
    return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * What a media server checks of a join: the token is one this server signed and still valid, for
 * the room and the identity the client presents, at the address clients are sent to.
 */
export interface MediaJoin {
  url: unknown;
  token: unknown;
  room: unknown;
  identity: unknown;
}

export function verifyJoin(
  settings: MediaSettings,
  join: MediaJoin,
  nowSeconds = Date.now() / 1000,
): VerifiedJoin | string {
  if (join.url !== settings.url) return 'The media address is not this server\'s';
  if (typeof join.token !== 'string') return 'A token is required';
  const parts = join.token.split('.');
  if (parts.length !== 3) return 'The token is not a signed token';
  const [head, body, signature] = parts as [string, string, string];
  const expected = createHmac('sha256', settings.apiSecret).update(`${head}.${body}`).digest();
  const given = Buffer.from(signature, 'base64url');
  if (decodePart(head)?.alg !== 'HS256' || given.length !== expected.length || !timingSafeEqual(given, expected)) {
    return 'The token is not signed by this server';
  }
  const claims = decodePart(body);
  if (!claims || claims.iss !== settings.apiKey) return 'The token is not signed by this server';
  if (typeof claims.exp !== 'number' || claims.exp < nowSeconds) return 'The token has expired';
  const video = (claims.video ?? {}) as Record<string, unknown>;
  if (video.roomJoin !== true || video.room !== join.room) return 'The token is not for this room';
  if (claims.sub !== join.identity) return 'The token is not for this identity';
  const sources = Array.isArray(video.canPublishSources) ? video.canPublishSources.map(String) : [];
  return {
    identity: String(claims.sub),
    name: typeof claims.name === 'string' ? claims.name : '',
    room: String(video.room),
    canPublishSources: sources,
  };
}
