import { expect, test } from 'vitest';
import { Backoff } from './backoff';

test.each([
  { random: 0.5, waits: [1000, 2000, 4000, 8000, 10_000, 10_000] },
  { random: 0, waits: [750, 1500, 3000, 6000, 7500, 7500] },
  { random: 1, waits: [1250, 2500, 5000, 10_000, 12_500, 12_500] },
])('with random() = $random the waits are $waits', ({ random, waits }) => {
  const backoff = new Backoff({ random: () => random });
  expect(waits.map(() => backoff.next())).toEqual(waits);
  expect(backoff.attempts()).toBe(6);
  backoff.reset();
  expect(backoff.attempts()).toBe(0);
  expect(backoff.next()).toBe(waits[0]);
});

test('attempts are exhausted only when a maximum is set', () => {
  const unlimited = new Backoff();
  const limited = new Backoff({ maxAttempts: 2 });
  for (let i = 0; i < 2; i++) {
    unlimited.next();
    limited.next();
  }
  expect([unlimited.isExhausted(), limited.isExhausted()]).toEqual([false, true]);
});

test('without jitter the waits are exact and never negative', () => {
  const backoff = new Backoff({ minDelay: 0, jitter: false });
  expect([backoff.next(), backoff.next()]).toEqual([0, 0]);
});
