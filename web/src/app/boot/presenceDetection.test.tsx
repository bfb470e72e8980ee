import { QueryClient, QueryClientContext, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { authState } from '../../features/auth';
import type { User } from '../../lib/records/types';
import { usePresenceDetection } from './presenceDetection';

const calls: string[] = [];
vi.mock('../../features/activity', () => ({
  loadActivityDetection: async () => ({
    startActivityDetection: () => calls.push('start activity'),
    stopActivityDetection: () => calls.push('stop activity'),
  }),
  loadIdleDetection: async () => ({
    startIdleDetection: (id: string) => calls.push(`start idle ${id}`),
    stopIdleDetection: () => calls.push('stop idle'),
  }),
}));

const queryClient = new QueryClient();
const wrapper = ({ children }: { children: ReactNode }) => (
  <StrictMode>
    <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>
  </StrictMode>
);

afterEach(() => {
  cleanup();
  calls.length = 0;
  authState.isAuthenticated = false;
  authState.user = null;
});

it('runs both detections while signed in and stops them at sign-out, in that order', async () => {
  authState.user = { id: 'u1', $id: 'u1' } as User;
  authState.isAuthenticated = true;
  renderHook(() => usePresenceDetection(), { wrapper });
  await waitFor(() => expect(calls.slice(-2).sort()).toEqual(['start activity', 'start idle u1']));
  // However often StrictMode mounts it, each detection ends up started exactly once more than stopped.
  const net = (what: string) => calls.filter((c) => c.startsWith(`start ${what}`)).length - calls.filter((c) => c === `stop ${what}`).length;
  expect([net('activity'), net('idle')]).toEqual([1, 1]);
  act(() => {
    authState.isAuthenticated = false;
    authState.user = null;
  });
  await waitFor(() => expect(calls.slice(-2).sort()).toEqual(['stop activity', 'stop idle']));
});

it('starts nothing while signed out', async () => {
  const { unmount } = renderHook(() => usePresenceDetection(), { wrapper });
  unmount();
  await Promise.resolve();
  expect(calls.filter((c) => c.startsWith('start'))).toEqual([]);
});

it('waits for the request cache client that comes with the signed-in side', async () => {
  authState.user = { id: 'u2', $id: 'u2' } as User;
  authState.isAuthenticated = true;
  let client: QueryClient | undefined;
  const late = ({ children }: { children: ReactNode }) => (
    <QueryClientContext.Provider value={client}>{children}</QueryClientContext.Provider>
  );
  const { rerender } = renderHook(() => usePresenceDetection(), { wrapper: late });
  await Promise.resolve();
  expect(calls).toEqual([]);
  client = queryClient;
  rerender();
  await waitFor(() => expect(calls.sort()).toEqual(['start activity', 'start idle u2']));
});
