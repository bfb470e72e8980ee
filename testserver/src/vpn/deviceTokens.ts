// Device tokens of the VPN service: HMAC-signed records of the device, the kind, the expiry and a
// generation. They verify without a stored list, so a restart with the same key keeps devices
// signed in; raising a device's generation revokes every token issued before.
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

export type TokenKind = 'access' | 'refresh';

export interface DeviceClaims {
  kind: TokenKind;
  device: string;
  /** Milliseconds since the epoch. */
  exp: number;
  gen: number;
}

export interface DeviceTokenSigner {
  sign(claims: DeviceClaims): string;
  verify(token: string, kind: TokenKind, now: number): DeviceClaims | null;
}

function isClaims(value: unknown): value is DeviceClaims {
  if (typeof value !== 'object' || value === null) return false;
  const claims = value as Record<string, unknown>;
  return (
    (claims.kind === 'access' || claims.kind === 'refresh') &&
    typeof claims.device === 'string' &&
    Number.isFinite(claims.exp) &&
    Number.isInteger(claims.gen)
  );
}

export function createDeviceTokenSigner(key: Buffer = randomBytes(32)): DeviceTokenSigner {
  const mac = (text: string) => createHmac('sha256', key).update(`vpn-device:${text}`).digest();
  return {
    sign(claims) {
      // The nonce keeps two tokens of the same second apart.
      const body = Buffer.from(JSON.stringify({ ...claims, n: randomBytes(6).toString('hex') })).toString('base64url');
      return `${body}.${mac(body).toString('base64url')}`;
    },
    verify(token, kind, now) {
      const [body, signature, extra] = token.split('.');
      if (!body || !signature || extra !== undefined) return null;
      const given = Buffer.from(signature, 'base64url');
      const expected = mac(body);
      if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
      let claims: unknown;
      try {
        claims = JSON.parse(Buffer.from(body, 'base64url').toString('utf8'));
      } catch {
        return null;
      }
      if (!isClaims(claims) || claims.kind !== kind || claims.exp <= now) return null;
      return { kind: claims.kind, device: claims.device, exp: claims.exp, gen: claims.gen };
    },
  };
}
