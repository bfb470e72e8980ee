import { afterEach, describe, expect, it, vi } from 'vitest';
import { wireMessageCatchUp } from './messageCatchUp';

let visibility: DocumentVisibilityState = 'visible';
let undo = () => undefined as void;

function becomes(state: DocumentVisibilityState) {
  visibility = state;
  document.dispatchEvent(new Event('visibilitychange'));
}

function wired(active: string | null = 'c1') {
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  const buffers = {
    activeChannelId: () => active,
    fetchNewerOnReconnect: vi.fn(async () => ({ success: true })),
    flushPendingAcks: vi.fn(),
  };
  undo = wireMessageCatchUp(buffers);
  return buffers;
}

afterEach(() => {
  undo();
  vi.useRealTimers();
  visibility = 'visible';
});

describe('message catch-up of the root view', () => {
  it.each([
    [2_000, 0],
    [2_001, 1],
    [60_000, 1],
  ])('hidden %i ms -> %i catch-up', (ms, calls) => {
    vi.useFakeTimers();
    const buffers = wired();
    becomes('hidden');
    vi.advanceTimersByTime(ms);
    becomes('visible');
    expect(buffers.fetchNewerOnReconnect).toHaveBeenCalledTimes(calls);
    if (calls) expect(buffers.fetchNewerOnReconnect).toHaveBeenCalledWith('c1');
  });

  it('no active channel, nothing to catch up', () => {
    vi.useFakeTimers();
    const buffers = wired(null);
    becomes('hidden');
    vi.advanceTimersByTime(5_000);
    becomes('visible');
    expect(buffers.fetchNewerOnReconnect).not.toHaveBeenCalled();
  });

  it('leaving the page sends the waiting read acknowledgements', () => {
    const buffers = wired();
    window.dispatchEvent(new Event('beforeunload'));
    expect(buffers.flushPendingAcks).toHaveBeenCalledTimes(1);
  });
});
