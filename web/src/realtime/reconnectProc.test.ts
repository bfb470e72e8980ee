import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { FakeSocket } from './testing/fakeSocket';

const sockets = vi.hoisted(() => [] as FakeSocket[]);
vi.mock('socket.io-client', async () =>
  (await import('./testing/fakeSocket')).recordingIo(sockets),
);

beforeEach(() => {
  vi.useFakeTimers();
  sockets.length = 0;
  vi.resetModules();
});
afterEach(() => {
  vi.useRealTimers();
});

const buffer = (channelId: string, isReady = true, hasMoreAfter = false) => ({
  channelId,
  isReady,
  hasMoreAfter,
});

test('gap fill over 7 ready channels runs in groups of 3, 3 and 1, 200 ms apart, active first', async () => {
  const { fillReconnectGaps } = await import('./reconnectProc');
  const started: { id: string; at: number }[] = [];
  const fetchNewer = (id: string) => {
    started.push({ id, at: Date.now() });
    return new Promise((resolve) => setTimeout(() => resolve({ success: true }), 50));
  };
  const buffers = [
    ...['c1', 'c2', 'c3', 'c4', 'c5', 'c6'].map((id) => buffer(id)),
    buffer('not-ready', false),
    buffer('older-page', true, true),
    buffer('c7'),
  ];
  const t0 = Date.now();
  const done = fillReconnectGaps(buffers, 'c7', fetchNewer);
  await vi.runAllTimersAsync();
  await done;
  expect(started.map(({ id, at }) => [id, at - t0])).toEqual([
    ['c7', 0],
    ['c1', 0],
    ['c2', 0],
    ['c3', 250],
    ['c4', 250],
    ['c5', 250],
    ['c6', 500],
  ]);
});

test('each step of the repair runs even when the one before it fails', async () => {
  const { reconnectProc, reconnectSources } = await import('./reconnectProc');
  const { socketService } = await import('./socketService');
  const session = await import('./session');
  session.registerRealtimeSession({
    getJWT: () => 't',
    currentToken: () => 't',
    snapshot: () => ({ isAuthenticated: true, userId: 'u1' }),
    subscribe: () => () => {},
  });
  socketService.connect('u1');
  const socket = sockets[0]!;
  socket.open();
  reconnectSources.set({
    messageBuffers: () => {
      throw new Error('no buffers');
    },
    activeChannelId: () => null,
    fetchNewerOnReconnect: () => Promise.resolve(),
    currentServerId: () => 's1',
    memberListRange: () => ({ start: 0, end: 99 }),
  });
  const invalidated: unknown[] = [];
  const queryClient = {
    invalidateQueries: (f: { queryKey: readonly unknown[] }) => invalidated.push(f.queryKey),
  };
  await reconnectProc.SOCKET_RECONNECTED!({}, { userId: 'u1', queryClient });
  expect(vi.mocked(console.error).mock.calls.map((c) => c[1])).toContain(
    'Failed to fill reconnect gaps:',
  );
  expect(socket.sent.map((m) => m.event)).toEqual([
    'authenticate',
    'setActiveServer',
    'REQUEST_MEMBER_LIST',
  ]);
  expect(socket.sentOf('REQUEST_MEMBER_LIST')).toEqual([
    { jwt: 't', serverId: 's1', rangeStart: 0, rangeEnd: 99 },
  ]);
  expect(invalidated).toEqual([['userdata'], ['members']]);
});
