import assert from 'node:assert/strict';
import { test } from 'node:test';
import { newId } from './ids';
import { createTokenSigner } from './tokens';

const user = { id: newId(), username: 'ana', email: 'ana@example.invalid' };

function b64(value: unknown): string {
  return Buffer.from(JSON.stringify(value)).toString('base64url');
}

test('ids are 24 lowercase hex characters', () => {
  const ids = Array.from({ length: 50 }, newId);
  for (const id of ids) assert.match(id, /^[0-9a-f]{24}$/);
  assert.equal(new Set(ids).size, ids.length);
});

test('a signed token verifies with its claims', () => {
  const signer = createTokenSigner(undefined, () => 1000);
  const verified = signer.verify(signer.sign(user, 60));
  assert.deepEqual(verified, {
    ok: true,
    claims: {
      uid: user.id,
      sub: user.id,
      username: 'ana',
      email: user.email,
      iat: 1000,
      exp: 1060,
    },
  });
});

test('tokens that must not pass', async (t) => {
  let now = 1000;
  const signer = createTokenSigner(undefined, () => now);
  const token = signer.sign(user, 60);
  const [header, payload, mac] = token.split('.') as [string, string, string];
  const cases: [string, () => string, string][] = [
    [
      'signed by another run',
      () => createTokenSigner(undefined, () => now).sign(user, 60),
      'bad signature',
    ],
    ['claims changed', () => `${header}.${b64({ uid: 'x' })}.${mac}`, 'bad signature'],
    ['alg none', () => `${b64({ alg: 'none' })}.${payload}.`, 'bad signature'],
    ['not three parts', () => `${header}.${payload}`, 'malformed'],
    ['expired', () => ((now = 1060), token), 'expired'],
  ];
  for (const [name, make, reason] of cases) {
    await t.test(name, () => assert.deepEqual(signer.verify(make()), { ok: false, reason }));
  }
});
