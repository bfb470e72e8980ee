// Access tokens: HS256 JWTs. The key is drawn afresh unless one is given: the run command keeps its
// own in its data folder, so tokens outlive a restart.
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

export interface AccessClaims {
  uid: string;
  sub: string;
  username: string;
  email: string;
  iat: number;
  exp: number;
  /** The sign-in session the token belongs to; tokens minted by the control API have none. */
  sid?: string;
  /** "aal2" after a second factor, else "aal1". */
  aal?: string;
}

export interface SessionClaims {
  sid: string;
  aal: string;
}

export type Verified = { ok: true; claims: AccessClaims } | { ok: false; reason: string };

export interface TokenSigner {
  sign(
    user: { id: string; username: string; email: string },
    lifetimeSeconds: number,
    session?: SessionClaims,
  ): string;
  verify(token: string): Verified;
}

const HEADER = Buffer.from(JSON.stringify({ alg: 'HS256', typ: 'JWT' })).toString('base64url');

function decodeJson(part: string): unknown {
  try {
    return JSON.parse(Buffer.from(part, 'base64url').toString('utf8')) as unknown;
  } catch {
    return null;
  }
}

function isClaims(value: unknown): value is AccessClaims {
  if (typeof value !== 'object' || value === null) return false;
  const claims = value as Record<string, unknown>;
  return (
    typeof claims.uid === 'string' &&
    typeof claims.sub === 'string' &&
    typeof claims.username === 'string' &&
    typeof claims.email === 'string' &&
    typeof claims.iat === 'number' &&
    typeof claims.exp === 'number' &&
    (claims.sid === undefined || typeof claims.sid === 'string') &&
    (claims.aal === undefined || typeof claims.aal === 'string')
  );
}

export function createTokenSigner(
  key: Buffer = randomBytes(32),
  nowSeconds: () => number = () => Math.floor(Date.now() / 1000),
): TokenSigner {
  const signature = (signed: string) => createHmac('sha256', key).update(signed).digest();

  return {
    sign(user, lifetimeSeconds, session) {
      const iat = nowSeconds();
      const claims: AccessClaims = {
        uid: user.id,
        sub: user.id,
        username: user.username,
        email: user.email,
        iat,
        exp: iat + lifetimeSeconds,
        ...session,
      };
      const body = `${HEADER}.${Buffer.from(JSON.stringify(claims)).toString('base64url')}`;
      return `${body}.${signature(body).toString('base64url')}`;
    },

    verify(token) {
      const parts = token.split('.');
      if (parts.length !== 3) return { ok: false, reason: 'malformed' };
      const [header, payload, mac] = parts as [string, string, string];
      const given = Buffer.from(mac, 'base64url');
      const expected = signature(`${header}.${payload}`);
      if (given.length !== expected.length || !timingSafeEqual(given, expected)) {
        return { ok: false, reason: 'bad signature' };
      }
      const head = decodeJson(header) as { alg?: unknown } | null;
      if (head?.alg !== 'HS256') return { ok: false, reason: 'unexpected algorithm' };
      const claims = decodeJson(payload);
      if (!isClaims(claims)) return { ok: false, reason: 'malformed claims' };
      if (claims.exp <= nowSeconds()) return { ok: false, reason: 'expired' };
      return { ok: true, claims };
    },
  };
}
