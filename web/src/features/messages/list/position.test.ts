import { describe, expect, it } from 'vitest';
import { firstPosition, nextAtBottom, prependShift, type FirstPositionInput } from './position';

describe('at the bottom', () => {
  it.each([
    [true, 29, true],
    [true, 99, true],
    [true, 100, false],
    [false, 99, false],
    [false, 30, false],
    [false, 29, true],
  ])('was %s, %i px away -> %s', (was, distance, expected) => {
    expect(nextAtBottom(was, distance)).toBe(expected);
  });
});

describe('first position', () => {
  const base: FirstPositionInput = { hasNewer: false, remembered: null, scrollHeight: 5000, hasUnreadDivider: false };
  const at = (scrollOffset: number, scrollSize: number, isAtBottom = false) => ({ scrollOffset, scrollSize, isAtBottom });
  it.each<[string, Partial<FirstPositionInput>, ReturnType<typeof firstPosition>]>([
    ['newer messages leave it alone', { hasNewer: true, remembered: at(100, 5000) }, { kind: 'leave' }],
    ['height changed by more than half', { remembered: at(4000, 10_000) }, { kind: 'bottom' }],
    ['offset beyond the content', { remembered: at(6000, 5200) }, { kind: 'bottom' }],
    ['a fresh offset is restored', { remembered: at(1200, 4800) }, { kind: 'offset', top: 1200 }],
    ['remembered at the bottom', { remembered: at(4200, 5000, true), hasUnreadDivider: true }, { kind: 'bottom' }],
    ['unread divider without a memory', { hasUnreadDivider: true }, { kind: 'divider' }],
    ['nothing known', {}, { kind: 'bottom' }],
  ])('%s', (_, input, expected) => {
    expect(firstPosition({ ...base, ...input })).toEqual(expected);
  });
});

describe('position kept while older messages are added', () => {
  const anchor = { scrollTop: 250, scrollHeight: 4000, anchorKey: 'g2', anchorOffsetTop: 600 };
  it('moves by the anchor group when it is still there', () => {
    expect(prependShift(anchor, 2350, 5900)).toBe(1750);
  });
  it('moves by the growth when the anchor is gone, never backwards', () => {
    expect(prependShift(anchor, null, 5900)).toBe(1900);
    expect(prependShift(anchor, null, 3900)).toBe(0);
  });
});
