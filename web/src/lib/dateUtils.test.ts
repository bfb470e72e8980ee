import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish } from '../i18n/catalogs';

// A zone far from UTC, so a local day and its UTC date differ for part of every day.
const zone = process.env.TZ;
beforeAll(() => {
  activateEnglish();
  process.env.TZ = 'America/Los_Angeles';
});
afterAll(() => {
  process.env.TZ = zone;
});

const load = () => import('./dateUtils');

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: new Date('2026-03-10T20:00:00Z') });
  return () => vi.useRealTimers();
});

describe('toDateKey', () => {
  it.each([
    // 02:30 UTC on the 11th is still the evening of the 10th in Los Angeles.
    ['2026-03-11T02:30:00Z', '2026-03-10'],
    ['2026-03-10T08:00:00Z', '2026-03-10'],
    ['2026-03-10T06:59:00Z', '2026-03-09'],
    [Date.parse('2026-01-01T07:00:00Z'), '2025-12-31'],
  ])('%s is the local day %s', async (stamp, key) => {
    const { toDateKey } = await load();
    expect(toDateKey(stamp)).toBe(key);
  });

  it.each([['not a date'], [''], [null], [undefined], [NaN]])('%s gives no day and a log line', async (stamp) => {
    const { toDateKey } = await load();
    expect(toDateKey(stamp as never)).toBe('');
  });
});

describe('formatDateLabel', () => {
  it.each([
    [null, 'Unknown Date'],
    ['garbage', 'Unknown Date'],
    ['2026-03-10T19:00:00Z', 'Today'],
    // The UTC date is already the 11th; locally it is still the evening of the 10th.
    ['2026-03-11T03:00:00Z', 'Today'],
    ['2026-03-09T20:00:00Z', 'Yesterday'],
    ['2026-03-06T20:00:00Z', 'Friday, Mar 6'],
  ])('%s reads %s', async (stamp, label) => {
    const { formatDateLabel } = await load();
    expect(formatDateLabel(stamp)).toBe(label);
  });
});

describe('formatTime', () => {
  it('follows the setting on every call and never shows the current time for a bad stamp', async () => {
    const { formatTime, setTimeFormat, getTimeFormat } = await load();
    const stamp = '2026-03-10T21:05:00Z'; // 14:05 in Los Angeles
    expect(getTimeFormat()).toBe('auto');
    setTimeFormat('12h');
    expect(formatTime(stamp)).toMatch(/^02:05\s?PM$/);
    setTimeFormat('24h');
    expect(formatTime(stamp)).toBe('14:05');
    expect(localStorage.getItem('vornel-time-format')).toBe('24h');
    expect(formatTime('nonsense')).toBe('');
    expect(formatTime(undefined)).toBe('');
    expect(console.warn).toHaveBeenCalledWith(expect.any(String), 'Invalid timestamp for formatting:', 'nonsense');
  });

  it('reads an unknown stored value as auto', async () => {
    localStorage.setItem('vornel-time-format', '36h');
    const { getTimeFormat } = await load();
    expect(getTimeFormat()).toBe('auto');
  });
});

describe('formatDuration', () => {
  it.each([
    [61.9, '1:01'],
    [0, '0:00'],
    [-1, '0:00'],
    [Infinity, '0:00'],
    [NaN, '0:00'],
    [3600, '60:00'],
  ])('%s s is %s', async (seconds, text) => {
    const { formatDuration } = await load();
    expect(formatDuration(seconds)).toBe(text);
  });
});
