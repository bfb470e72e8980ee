import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { fetchOlderMessages } from './history';
import { useGapIndicator, useMessageList, useMessageLoading } from './hooks';
import { receiveRealtimeMessage } from './realtimeOps';
import { getBuffer, messageState } from './state';
import { at, fakeServer, msg, readyWindow, resetStore, tearDownStore } from './storeTestKit';
import { MAX_VISIBLE } from './types';

beforeEach(() => {
  resetStore();
});
afterEach(() => {
  tearDownStore();
});

it('without an active buffer: a shared empty list and the starting flags', () => {
  const list = renderHook(() => useMessageList());
  const again = renderHook(() => useMessageList());
  expect(list.result.current).toEqual([]);
  expect(list.result.current).toBe(again.result.current);
  expect(renderHook(() => useMessageLoading()).result.current).toEqual({
    isLoading: false,
    isLoadingOlder: false,
    isLoadingNewer: false,
    hasMore: true,
    hasNewer: false,
    ready: false,
    fetchError: null,
  });
});

it('the list follows the active window; the gap indicator counts and dismisses', async () => {
  const buffer = readyWindow('c1', [msg(1)]);
  messageState.activeChannelId = 'c1';
  const list = renderHook(() => useMessageList());
  const gap = renderHook(() => useGapIndicator());
  await act(async () => {
    receiveRealtimeMessage('c1', msg(2), false);
    buffer.hasMoreAfter = true;
    receiveRealtimeMessage('c1', msg(3), false);
  });
  expect(list.result.current.map((m) => m.id)).toEqual(['m1', 'm2']);
  expect(gap.result.current.gapCount).toBe(1);
  await act(async () => gap.result.current.dismiss());
  expect(gap.result.current.gapCount).toBe(0);
});

it('a list a view was given never changes under it; the next render has the new window', async () => {
  const full = Array.from({ length: MAX_VISIBLE }, (_, i) => msg(i));
  readyWindow('c1', full);
  messageState.activeChannelId = 'c1';
  const list = renderHook(() => useMessageList());
  const given = list.result.current;
  await act(async () => {
    for (let n = MAX_VISIBLE; n < MAX_VISIBLE + 5; n++) receiveRealtimeMessage('c1', msg(n), false);
  });
  expect(given.map((m) => m.id)).toEqual(full.map((m) => m.id));
  expect(list.result.current.map((m) => m.id)).toEqual(
    Array.from({ length: MAX_VISIBLE }, (_, i) => `m${i + 5}`),
  );
});

it('an older page that comes back after the window moved still clears the loading flag', async () => {
  const server = fakeServer([msg(1), msg(2), msg(3)]);
  readyWindow('c1', [msg(3)], false, true);
  messageState.activeChannelId = 'c1';
  const loading = renderHook(() => useMessageLoading());
  server.hold = true;
  let older: ReturnType<typeof fetchOlderMessages> | undefined;
  await act(async () => {
    older = fetchOlderMessages('c1');
  });
  expect(loading.result.current.isLoadingOlder).toBe(true);
  (getBuffer('c1') as NonNullable<ReturnType<typeof getBuffer>>).beforeCursor = at(-60);
  await act(async () => {
    server.release();
    expect(await older).toEqual({ success: false, reason: 'Window moved' });
  });
  expect(loading.result.current.isLoadingOlder).toBe(false);
});
