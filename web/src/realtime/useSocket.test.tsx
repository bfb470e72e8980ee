import { act, renderHook } from '@testing-library/react';
import { beforeEach, expect, test, vi } from 'vitest';
import { FakeSocket } from './testing/fakeSocket';

const sockets = vi.hoisted(() => [] as FakeSocket[]);
vi.mock('socket.io-client', async () =>
  (await import('./testing/fakeSocket')).recordingIo(sockets),
);

beforeEach(() => {
  sockets.length = 0;
  vi.resetModules();
});

test('connects once signed in, reports the connection, and disconnects at sign-out', async () => {
  const session = await import('./session');
  const { useSocket } = await import('./useSocket');
  let snapshot = { isAuthenticated: false, userId: null as string | null };
  const listeners = new Set<() => void>();
  session.registerRealtimeSession({
    getJWT: () => 't',
    currentToken: () => 't',
    snapshot: () => snapshot,
    subscribe: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  });
  const change = (next: typeof snapshot) =>
    act(() => {
      snapshot = next;
      for (const l of listeners) l();
    });

  const { result } = renderHook(() => useSocket());
  expect(sockets).toHaveLength(0);
  await change({ isAuthenticated: true, userId: 'u1' });
  expect(sockets).toHaveLength(1);
  expect(result.current.isConnected).toBe(false);
  await act(() => sockets[0]!.open());
  expect(result.current.isConnected).toBe(true);

  await change({ isAuthenticated: false, userId: null });
  expect(sockets[0]!.closed).toBe(true);
  expect(result.current.isConnected).toBe(false);
  expect(result.current.refresh()).toBe(false);
});
