import { describe, expect, it, vi } from 'vitest';
import { makeToken } from './testKit';
import { decodeClaims, userFromToken } from './tokens';

describe('userFromToken', () => {
  it.each([
    [
      { uid: 'u1', sub: 's1', username: 'ana', email: 'a@b.co', aal: 'aal2' },
      { id: 'u1', mfa: true, email: 'a@b.co' },
    ],
    [
      { sub: 's1', aal: 'aal1' },
      { id: 's1', $id: 's1', mfa: false, email: '', username: '', name: '' },
    ],
    [
      { uid: 'u2', username: 'Zoë 名前' },
      { id: 'u2', username: 'Zoë 名前', name: 'Zoë 名前' },
    ],
  ])('%j', (claims, expected) => {
    expect(userFromToken(makeToken(claims))).toMatchObject({
      isOnline: true,
      isBot: false,
      emailVerification: true,
      labels: [],
      prefs: {},
      ...expected,
    });
  });

  it.each([
    ['no-dots'],
    ['a.bm90IGpzb24.c'],
    [makeToken({ username: 'nobody' })],
    [makeToken([1, 2])],
  ])('yields no user for %s', (token) => {
    const error = vi.mocked(console.error);
    expect(userFromToken(token)).toBeNull();
    expect(String(error.mock.calls[0]?.join(' '))).toContain('Failed to parse JWT:');
  });

  it('reads exp only when it is a number', () => {
    expect(decodeClaims(makeToken({ exp: 10 }))?.exp).toBe(10);
    expect(decodeClaims(makeToken({ exp: '10' }))?.exp).toBeUndefined();
  });
});
