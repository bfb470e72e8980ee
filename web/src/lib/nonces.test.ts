import { describe, expect, it } from 'vitest';
import { makeNonce, PendingNonces } from './nonces';

describe('makeNonce', () => {
  it('is the time in ms, "_" and 9 base-36 characters', () => {
    expect(makeNonce(1766293200000)).toMatch(/^1766293200000_[0-9a-z]{9}$/);
    const many = new Set(Array.from({ length: 200 }, () => makeNonce(1)));
    expect(many.size).toBe(200);
  });
});

describe('PendingNonces', () => {
  it('recognises an echo once, and forgets a nonce whose request settled', () => {
    const pending = new PendingNonces();
    pending.add('n1');
    pending.add('n2');
    expect(pending.consume('n1')).toBe(true);
    expect(pending.consume('n1')).toBe(false);
    pending.remove('n2');
    expect([pending.has('n2'), pending.consume(undefined), pending.has(null)]).toEqual([
      false,
      false,
      false,
    ]);
    pending.add('n3');
    pending.clear();
    expect(pending.has('n3')).toBe(false);
  });
});
