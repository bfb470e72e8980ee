import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAnchoring } from './anchoring';

describe('anchoring the window to its card', () => {
  let hidden = false;
  const shell = {
    setSize: vi.fn((_w: number, _h: number) => Promise.resolve()),
    showOverlay: vi.fn((_p: string) => Promise.resolve()),
  };
  const make = () =>
    createAnchoring(shell, { position: () => 'bottom-left', hiddenByUser: () => hidden }, vi.fn());

  beforeEach(() => {
    vi.useFakeTimers();
    hidden = false;
    shell.setSize.mockClear();
    shell.showOverlay.mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it('grows at once, ignores less than 4 px, and re-anchors 250 ms after a resize', () => {
    const anchoring = make();
    anchoring.cardResized(240.2, 100);
    expect(shell.setSize.mock.calls).toEqual([[253, 112]]);
    anchoring.cardResized(243.2, 103);
    anchoring.cardResized(237.2, 97);
    vi.advanceTimersByTime(249);
    expect(shell.showOverlay).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(shell.showOverlay.mock.calls).toEqual([['bottom-left']]);
    anchoring.cardResized(244.2, 104);
    expect(shell.setSize.mock.calls).toEqual([[253, 112], [257, 116]]);
  });

  it('drops a pending shrink when the card grows past its old size', () => {
    const anchoring = make();
    anchoring.cardResized(240, 100);
    anchoring.cardResized(200, 100);
    vi.advanceTimersByTime(200);
    anchoring.cardResized(260, 120);
    vi.advanceTimersByTime(1000);
    expect(shell.setSize.mock.calls).toEqual([[252, 112], [272, 132]]);
    expect(shell.showOverlay).toHaveBeenCalledTimes(1);
  });

  it('shrinks once a burst has settled for 300 ms', () => {
    const anchoring = make();
    anchoring.cardResized(240, 200);
    anchoring.cardResized(240, 150);
    vi.advanceTimersByTime(100);
    anchoring.cardResized(240, 120);
    vi.advanceTimersByTime(299);
    expect(shell.setSize).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(shell.setSize.mock.calls[1]).toEqual([252, 132]);
  });

  it('leaves a window the user hid where it is', () => {
    const anchoring = make();
    hidden = true;
    anchoring.cardResized(240, 100);
    anchoring.anchorNow();
    vi.advanceTimersByTime(1000);
    expect(shell.setSize).toHaveBeenCalledTimes(1);
    expect(shell.showOverlay).not.toHaveBeenCalled();
  });

  it('ignores sizes that are not above zero', () => {
    make().cardResized(0, 100);
    expect(shell.setSize).not.toHaveBeenCalled();
  });
});
