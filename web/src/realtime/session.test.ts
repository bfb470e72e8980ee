import { beforeEach, expect, test, vi } from 'vitest';

beforeEach(() => vi.resetModules());

test('the snapshot stays the same object until who is signed in changes', async () => {
  const session = await import('./session');
  let state = { isAuthenticated: true, userId: 'u1' as string | null };
  session.registerRealtimeSession({
    getJWT: () => 't',
    currentToken: () => 't',
    snapshot: () => ({ ...state }),
    subscribe: () => () => {},
  });
  const first = session.sessionSnapshot();
  expect(session.sessionSnapshot()).toBe(first);
  state = { isAuthenticated: false, userId: null };
  expect(session.sessionSnapshot()).toEqual({ isAuthenticated: false, userId: null });
  expect(session.sessionSnapshot()).not.toBe(first);
});

test('watchers follow a session registered after them', async () => {
  const session = await import('./session');
  const listener = vi.fn();
  session.watchSession(listener);
  let notify = () => {};
  session.registerRealtimeSession({
    getJWT: () => null,
    currentToken: () => null,
    snapshot: () => ({ isAuthenticated: false, userId: null }),
    subscribe: (l) => {
      notify = l;
      return () => {};
    },
  });
  expect(listener).toHaveBeenCalledTimes(1);
  notify();
  expect(listener).toHaveBeenCalledTimes(2);
  expect(await session.connectionToken()).toBeNull();
});
