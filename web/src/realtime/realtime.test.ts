import { beforeAll, beforeEach, expect, test, vi } from 'vitest';
import { EventRouter } from './eventRouter';

vi.mock('socket.io-client', () => ({ io: () => ({}) }));

// The first load of the processors' module graph is slow on a busy machine; it is paid here, once,
// so that no test's own time includes it (each test still gets fresh modules).
beforeAll(() => import('./realtime'), 60_000);

beforeEach(() => {
  vi.resetModules();
});

test('processors are registered in the order given, each for its own events only', async () => {
  const { registerProcessors } = await import('./realtime');
  const router = new EventRouter();
  const calls: string[] = [];
  registerProcessors(router, [
    ['presenceProc', { PRESENCE_UPDATE: () => calls.push('presence') }],
    ['threadProc', { THREAD_CREATE: () => calls.push('thread') }],
    ['MemberProc', { PRESENCE_UPDATE: () => calls.push('member') }],
  ]);
  router.dispatch('PRESENCE_UPDATE', { userId: 'u1', isOnline: true });
  expect(calls).toEqual(['presence', 'member']);
});

test('initRealtime wires once; later calls only update the context', async () => {
  const session = await import('./session');
  let snapshot = { isAuthenticated: true, userId: 'u1' as string | null };
  let notify = () => {};
  session.registerRealtimeSession({
    getJWT: () => 't',
    currentToken: () => 't',
    snapshot: () => snapshot,
    subscribe: (listener) => {
      notify = listener;
      return () => {};
    },
  });
  const { initRealtime } = await import('./realtime');
  const { threadProc } = await import('./threadProc');
  const wiring = (queryClient: { invalidateQueries(): unknown } | null) => ({
    queryClient,
    processors: [['threadProc', threadProc]] as const,
    autoAck: {
      subscribe: () => () => {},
      currentChannelId: () => null,
      isManualUnread: () => false,
      clearManualUnread: () => {},
      unreadCount: () => 0,
      markChannelAsRead: () => undefined,
    },
  });
  const { socketService } = await import('./socketService');
  const seen: unknown[] = [];
  window.addEventListener('threadEvent', (e) => seen.push((e as CustomEvent).detail));

  const router = initRealtime(wiring(null));
  expect(router.getContext()).toEqual({ userId: 'u1', queryClient: null });
  const cache = { invalidateQueries: () => undefined };
  expect(initRealtime(wiring(cache))).toBe(router);
  expect(router.getContext().queryClient).toBe(cache);

  socketService._routeCallback?.('THREAD_CREATE', { id: 't1' });
  expect(seen).toEqual([{ type: 'created', data: { id: 't1' } }]);

  snapshot = { isAuthenticated: false, userId: null };
  notify();
  expect(router.getContext().userId).toBe('');
  const logs = vi.mocked(console.log).mock.calls.map((c) => c[1]);
  expect(logs.filter((l) => l === 'Initializing realtime event system')).toHaveLength(1);
  expect(logs).toContain('Already initialized, updating context only');
});
