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

test('follows the status of a connection it never opens or closes itself', async () => {
  const { socketService } = await import('./socketService');
  const { useSocket } = await import('./useSocket');
  const { result } = renderHook(() => useSocket());
  expect(sockets).toHaveLength(0);
  expect(result.current).toMatchObject({ status: 'down', isConnected: false });
  expect(result.current.refresh()).toBe(false);

  act(() => void socketService.connect('u1'));
  expect(result.current.status).toBe('connecting');
  act(() => sockets[0]!.open());
  expect(result.current).toMatchObject({ status: 'up', isConnected: true });
  act(() => sockets[0]!.fire('disconnect', 'transport close'));
  expect(result.current).toMatchObject({ status: 'lost', isConnected: false });

  act(() => socketService.disconnect());
  expect(result.current.status).toBe('down');
  expect(sockets).toHaveLength(1);
});
