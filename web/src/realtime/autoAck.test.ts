import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { AutoAckSources } from './autoAck';

beforeEach(() => {
  vi.useFakeTimers();
  vi.resetModules();
});
afterEach(() => {
  vi.useRealTimers();
});

function fakeStore(state: { channel: string | null; unread: number; manual: Set<string> }) {
  let listener = () => {};
  const marked: string[] = [];
  const sources: AutoAckSources = {
    subscribe: (l) => {
      listener = l;
      return () => {};
    },
    currentChannelId: () => state.channel,
    isManualUnread: (id) => state.manual.has(id),
    clearManualUnread: (id) => state.manual.delete(id),
    unreadCount: () => state.unread,
    markChannelAsRead: (id) => {
      marked.push(id);
      return Promise.reject(new Error('ignored'));
    },
  };
  return { sources, marked, change: () => listener() };
}

async function started(focused: boolean, sources: AutoAckSources) {
  vi.spyOn(document, 'hasFocus').mockReturnValue(focused);
  const autoAck = await import('./autoAck');
  autoAck.startAutoAck(sources);
}

test.each([
  { name: 'unread and focused', channel: 'c1', unread: 2, manual: [], marked: ['c1'] },
  { name: 'nothing unread', channel: 'c1', unread: 0, manual: [], marked: [] },
  { name: 'marked unread by hand', channel: 'c1', unread: 2, manual: ['c1'], marked: [] },
  { name: 'no channel open', channel: null, unread: 2, manual: [], marked: [] },
])('regaining focus: $name', async ({ channel, unread, manual, marked }) => {
  const store = fakeStore({ channel, unread, manual: new Set(manual) });
  await started(false, store.sources);
  window.dispatchEvent(new Event('focus'));
  expect(store.marked).toEqual(marked);
});

test('a store change is checked 100 ms after the last one, only while focused', async () => {
  const store = fakeStore({ channel: 'c1', unread: 1, manual: new Set() });
  await started(true, store.sources);
  store.change();
  vi.advanceTimersByTime(60);
  store.change();
  vi.advanceTimersByTime(99);
  expect(store.marked).toEqual([]);
  vi.advanceTimersByTime(1);
  expect(store.marked).toEqual(['c1']);
  window.dispatchEvent(new Event('blur'));
  store.change();
  vi.advanceTimersByTime(200);
  expect(store.marked).toEqual(['c1']);
});

test('leaving a channel clears its hand-made unread mark', async () => {
  const state = { channel: 'c1' as string | null, unread: 0, manual: new Set(['c1']) };
  const store = fakeStore(state);
  await started(false, store.sources);
  state.channel = 'c2';
  store.change();
  expect([...state.manual]).toEqual([]);
});
