import { act, cleanup, renderHook } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { socketService } from '../../realtime/socketService';
import { useSignedInUpkeep } from './upkeep';

const wrapper = ({ children }: { children: ReactNode }) => (
  <StrictMode>
    <MemoryRouter>{children}</MemoryRouter>
  </StrictMode>
);

let refresh: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers();
  refresh = vi.spyOn(socketService, 'refresh').mockReturnValue(true);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('useSignedInUpkeep', () => {
  it('refreshes the gateway 1 s after the first sign-in and again 2 s later only while still down', () => {
    socketService.isConnected = false;
    renderHook(() => useSignedInUpkeep('u1'), { wrapper });
    act(() => vi.advanceTimersByTime(999));
    expect(refresh).toHaveBeenCalledTimes(0);
    act(() => vi.advanceTimersByTime(1));
    expect(refresh).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(2_000));
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it('skips the second refresh when connected, refreshes every 5 minutes, and on "online"', () => {
    socketService.isConnected = true;
    renderHook(() => useSignedInUpkeep('u1'), { wrapper });
    act(() => vi.advanceTimersByTime(3_000));
    expect(refresh).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(300_000));
    expect(refresh).toHaveBeenCalledTimes(2);
    act(() => void window.dispatchEvent(new Event('online')));
    expect(refresh).toHaveBeenCalledTimes(3);
    socketService.isConnected = false;
  });

  it('does nothing while signed out', () => {
    renderHook(() => useSignedInUpkeep(null), { wrapper });
    act(() => vi.advanceTimersByTime(600_000));
    expect(refresh).not.toHaveBeenCalled();
  });
});
