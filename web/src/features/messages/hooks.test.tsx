import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { useGapIndicator, useMessageList, useMessageLoading } from './hooks';
import { receiveRealtimeMessage } from './realtimeOps';
import { messageState } from './state';
import { msg, readyWindow, resetStore, tearDownStore } from './storeTestKit';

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
