import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import type { RouterContext } from '../../realtime/eventRouter';
import { resetTyping, setTypingSelf, typingProc, typingSentence, typingUsersOf } from './typing';

beforeAll(activateEnglish);
beforeEach(() => {
  vi.useFakeTimers();
  setTypingSelf(() => 'me');
});
afterEach(() => {
  resetTyping();
  vi.useRealTimers();
});

const ctx = {} as RouterContext;
const start = (payload: Record<string, unknown>) => typingProc.TYPING_START!(payload, ctx);
const names = (key: string) => typingUsersOf(key).map((user) => user.userName);

it('keeps an entry 8 s after its last start, and drops it at a stop', () => {
  start({ channelId: 'c', userId: 'bo', userName: 'bo', displayName: 'Bo' });
  expect(names('c')).toEqual(['Bo']);
  vi.advanceTimersByTime(5_000);
  start({ channelId: 'c', userId: 'bo', userName: 'bo' });
  vi.advanceTimersByTime(7_999);
  expect(names('c')).toEqual(['bo']);
  vi.advanceTimersByTime(1);
  expect(names('c')).toEqual([]);
  start({ channelId: 'c', userId: 'bo', userName: 'bo' });
  typingProc.TYPING_STOP!({ channelId: 'c', userId: 'bo' }, ctx);
  expect(names('c')).toEqual([]);
});

it('ignores the signed-in user and keys direct conversations by the other user', () => {
  start({ channelId: 'c', userId: 'me', userName: 'me' });
  typingProc.DM_TYPING_START!({ userId: 'bo', userName: 'bo' }, ctx);
  expect(names('c')).toEqual([]);
  expect(names('bo')).toEqual(['bo']);
  typingProc.DM_TYPING_STOP!({ userId: 'bo' }, ctx);
  expect(names('bo')).toEqual([]);
});

it.each([
  [[], null],
  [['Ana'], 'Ana is typing'],
  [['Ana', 'Bo'], 'Ana and Bo are typing'],
  [['Ana', 'Bo', 'Cy'], 'Ana, Bo, and Cy are typing'],
  [['Ana', 'Bo', 'Cy', 'Di'], '4 people are typing'],
])('%j reads %s', (list, sentence) => {
  expect(typingSentence(list.map((userName) => ({ userName })))).toBe(sentence);
});
