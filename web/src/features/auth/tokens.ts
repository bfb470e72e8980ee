// Reading the claims of an access token. The client never checks the signature (it cannot): the
// claims only say whom the UI shows and when to refresh; the REST API judges the token itself.
import { createLogger } from '../../lib/logger';
import { userFromClaims } from '../../lib/records/normalise';
import type { TokenClaims, User } from '../../lib/records/types';

const logger = createLogger('AuthTokens');

export interface AccessClaims extends TokenClaims {
  exp?: number;
}

function base64UrlToText(part: string): string {
  const base64 = part.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

function textClaim(claims: Record<string, unknown>, key: string): string | undefined {
  const value = claims[key];
  return typeof value === 'string' ? value : undefined;
}

/** The claims of a three-part token; throws when the middle part is not a JSON object. */
function readClaims(token: string): AccessClaims {
  const parts = token.split('.');
  if (parts.length !== 3) throw new Error('not a three-part token');
  const parsed: unknown = JSON.parse(base64UrlToText(parts[1] as string));
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    throw new Error('claims are not an object');
  }
  const raw = parsed as Record<string, unknown>;
  return {
    uid: textClaim(raw, 'uid'),
    sub: textClaim(raw, 'sub'),
    email: textClaim(raw, 'email'),
    username: textClaim(raw, 'username'),
    aal: textClaim(raw, 'aal'),
    exp: typeof raw.exp === 'number' && Number.isFinite(raw.exp) ? raw.exp : undefined,
  };
}

/** The claims, or null for a token that cannot be decoded. */
export function decodeClaims(token: string): AccessClaims | null {
  try {
    return readClaims(token);
  } catch {
    return null;
  }
}

/** Expiry in ms since the epoch; null when the token has no usable `exp`. */
export function expiresAt(token: string): number | null {
  const exp = decodeClaims(token)?.exp;
  return exp === undefined ? null : exp * 1000;
}

/** The user the token names, or null (without a user id, or when it cannot be decoded). */
export function userFromToken(token: string): User | null {
  let claims: AccessClaims;
  try {
    claims = readClaims(token);
  } catch (error) {
    logger.error('Failed to parse JWT:', error);
    return null;
  }
  if (!claims.uid && !claims.sub) {
    logger.error('Failed to parse JWT:', 'no user id claim');
    return null;
  }
  return userFromClaims({ ...claims, uid: claims.uid || undefined });
}
