import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { useSlowmode } from './slowmode';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-05-04T10:00:00Z'));
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

it('counts down every second from a send, and from the server retry-after', () => {
  const { result } = renderHook(() => useSlowmode('c1', 30, false));
  expect(result.current.isSlowmodeActive).toBe(false);
  act(() => result.current.recordSend());
  expect(result.current.slowmodeRemaining).toBe(30);
  act(() => vi.advanceTimersByTime(1000));
  expect(result.current.slowmodeRemaining).toBe(29);
  act(() => result.current.syncFromServer(12));
  expect(result.current.slowmodeRemaining).toBe(12);
  act(() => vi.advanceTimersByTime(12_000));
  expect(result.current).toMatchObject({ isSlowmodeActive: false, slowmodeRemaining: 0 });
});

it('survives a reload of the view, and never counts for a user who may bypass it', () => {
  const first = renderHook(() => useSlowmode('c1', 30, false));
  act(() => first.result.current.recordSend());
  first.unmount();
  act(() => vi.advanceTimersByTime(5000));
  expect(renderHook(() => useSlowmode('c1', 30, false)).result.current.slowmodeRemaining).toBe(25);
  const bypass = renderHook(() => useSlowmode('c1', 30, true));
  act(() => bypass.result.current.syncFromServer(12));
  expect(bypass.result.current).toMatchObject({ isSlowmodeActive: false, slowmodeRemaining: 0, canBypass: true });
});
