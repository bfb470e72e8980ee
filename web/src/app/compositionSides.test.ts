// The root as the client itself starts it: the signed-in side is not loaded up front; it loads and
// joins with the first session, before the gateway connects.
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { silentAppPort } from '../lib/testing/silentApp';

// Each test loads the whole signed-in side afresh, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
});
afterEach(() => localStorage.clear());

async function start() {
  const { compose, joinSignedInSide } = await import('./composition');
  const { eventRouter } = await import('../realtime/eventRouter');
  const { socketService } = await import('../realtime/socketService');
  const { sessionServicesPort } = await import('../features/auth');
  const composition = compose({ queryClient: null, app: silentAppPort() });
  return { composition, joinSignedInSide, eventRouter, socketService, sessionServicesPort };
}

it('signed out, nothing of the signed-in side is joined; the first connect joins it before it connects', async () => {
  const { composition, eventRouter, socketService, sessionServicesPort } = await start();
  expect(eventRouter.handles('MESSAGE_CREATE')).toBe(false);
  expect(composition.notBuilt).toEqual(['Voice state', 'Notification preferences store']);

  let joinedWhenConnected: boolean | null = null;
  const connect = vi.spyOn(socketService, 'connect').mockImplementation(() => {
    joinedWhenConnected = eventRouter.handles('MESSAGE_CREATE') && eventRouter.handles('SESSION_READY');
    return true;
  });
  await sessionServicesPort.get().connectGateway('u1');
  expect(connect).toHaveBeenCalledWith('u1');
  expect(joinedWhenConnected).toBe(true);
  expect(composition.notBuilt).toContain('In-call user panel');
});

it('a stored session loads the signed-in side at start, once', async () => {
  localStorage.setItem('vornel_refresh_token', 'stored');
  const { joinSignedInSide, eventRouter } = await start();
  const first = joinSignedInSide();
  expect(joinSignedInSide()).toBe(first);
  await first;
  expect(eventRouter.handles('MESSAGE_CREATE')).toBe(true);
});

it('a disconnect before any session has nothing to load', async () => {
  const { eventRouter, socketService, sessionServicesPort } = await start();
  const disconnect = vi.spyOn(socketService, 'disconnect');
  await sessionServicesPort.get().disconnectGateway();
  expect(disconnect).not.toHaveBeenCalled();
  expect(eventRouter.handles('MESSAGE_CREATE')).toBe(false);
});
