import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { base32Decode, base32Encode, hotp, totp, verifyTotp } from './totp';

// RFC 6238 appendix B, SHA-1 column (8 digits), key "12345678901234567890".
const RFC_KEY = Buffer.from('12345678901234567890');
const VECTORS: [number, string][] = [
  [59, '94287082'],
  [1111111109, '07081804'],
  [1111111111, '14050471'],
  [1234567890, '89005924'],
  [2000000000, '69279037'],
  [20000000000, '65353130'],
];

describe('TOTP', () => {
  for (const [seconds, code] of VECTORS) {
    test(`RFC 6238 vector at T=${seconds}`, () => {
      assert.equal(hotp(RFC_KEY, Math.floor(seconds / 30), 8), code);
    });
  }

  test('base32 round trip and the six-digit code of the same key', () => {
    const secret = base32Encode(RFC_KEY);
    assert.equal(secret, 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ');
    assert.deepEqual(base32Decode(secret), RFC_KEY);
    assert.equal(totp(secret, 59_000), '287082');
  });

  test('accepts one step of drift either way and never the same step twice', () => {
    const secret = base32Encode(RFC_KEY);
    const at = 1111111111_000;
    const step = Math.floor(at / 30_000);
    assert.equal(verifyTotp(secret, totp(secret, at - 30_000), at, 0), step - 1);
    assert.equal(verifyTotp(secret, totp(secret, at + 30_000), at, 0), step + 1);
    assert.equal(verifyTotp(secret, totp(secret, at - 60_000), at, 0), null);
    assert.equal(verifyTotp(secret, totp(secret, at), at, step), null);
    assert.equal(verifyTotp(secret, '12345', at, 0), null);
  });
});
