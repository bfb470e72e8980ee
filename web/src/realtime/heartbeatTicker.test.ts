import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { createHeartbeatTicker, heartbeatJitter } from './heartbeatTicker';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test.each([
  { interval: 30_000, random: 0.999, jitter: 1498 },
  { interval: 30_000, random: 0, jitter: 0 },
  { interval: 10_000, random: 0.999, jitter: 499 },
  { interval: 20_000, random: 0.5, jitter: 500 },
])('jitter for $interval ms at random $random is $jitter ms', ({ interval, random, jitter }) => {
  expect(heartbeatJitter(interval, () => random)).toBe(jitter);
});

test('start beats at once and then every interval + jitter; stop ends it', () => {
  const beat = vi.fn();
  const handle = createHeartbeatTicker(beat, () => 0.5);
  handle({ type: 'start', intervalMs: 30_000 });
  expect(beat).toHaveBeenCalledTimes(1);
  vi.advanceTimersByTime(30_749);
  expect(beat).toHaveBeenCalledTimes(1);
  vi.advanceTimersByTime(1);
  expect(beat).toHaveBeenCalledTimes(2);
  handle({ type: 'stop' });
  vi.advanceTimersByTime(120_000);
  expect(beat).toHaveBeenCalledTimes(2);
});

test('a second start replaces the first interval', () => {
  const beat = vi.fn();
  const handle = createHeartbeatTicker(beat, () => 0);
  handle({ type: 'start', intervalMs: 1000 });
  handle({ type: 'start', intervalMs: 1000 });
  vi.advanceTimersByTime(1000);
  expect(beat).toHaveBeenCalledTimes(3);
});
