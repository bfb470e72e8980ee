import { expect, test, vi } from 'vitest';
import { EventRouter, droppingProcessor, type EventValidator } from './eventRouter';

// Every event is accepted as it came: these tests are about the order and the failures.
const acceptAll: EventValidator = { covers: () => true, check: (_event, payload) => ({ ok: true, value: payload }) };

const errors = () => vi.mocked(console.error).mock.calls.map((call) => String(call[1]));

test('processors run in registration order with the payload and the context', () => {
  const router = new EventRouter(acceptAll);
  const calls: unknown[] = [];
  router.register('E', (payload, context) => calls.push(['first', payload, context.userId]));
  router.register('E', (payload) => calls.push(['second', payload]));
  router.register('OTHER', () => calls.push(['other']));
  router.setContext({ userId: 'u1' });
  router.dispatch('E', { n: 1 });
  router.dispatch('NOBODY', {});
  expect(calls).toEqual([
    ['first', { n: 1 }, 'u1'],
    ['second', { n: 1 }],
  ]);
  expect(router.getContext()).toEqual({ userId: 'u1', queryClient: null });
});

test('a processor that throws or rejects is logged and the next still runs', async () => {
  const router = new EventRouter(acceptAll);
  const after = vi.fn();
  router.register('E', () => {
    throw new Error('boom');
  });
  router.register('E', () => Promise.reject(new Error('late boom')));
  router.register('E', after);
  expect(() => router.dispatch('E', {})).not.toThrow();
  expect(after).toHaveBeenCalledOnce();
  await Promise.resolve();
  await Promise.resolve();
  expect(errors()).toEqual(["Processor 'E' threw:", "Async processor 'E' rejected:"]);
});

test('setContext merges', () => {
  const router = new EventRouter(acceptAll);
  const cache = { invalidateQueries: () => undefined };
  router.setContext({ queryClient: cache });
  router.setContext({ userId: 'u2' });
  expect(router.getContext()).toEqual({ userId: 'u2', queryClient: cache });
});

test('a refused event reaches no processor, is logged once per name and counted', () => {
  const router = new EventRouter();
  const seen = vi.fn();
  router.register('CATEGORY_DELETE', seen);
  router.dispatch('CATEGORY_DELETE', { serverId: 's1', id: 42, password: 'hunter2' });
  router.dispatch('CATEGORY_DELETE', { serverId: 's1' });
  router.dispatch('CATEGORY_DELETE', { serverId: 's1', id: 'k1' });
  expect(seen.mock.calls.map(([payload]) => payload)).toEqual([{ serverId: 's1', id: 'k1' }]);
  const warnings = vi.mocked(console.warn).mock.calls.map((call) => call.join(' '));
  expect(warnings).toHaveLength(1);
  expect(warnings[0]).toContain('Refused CATEGORY_DELETE: id: expected string, got number');
  expect(warnings[0]).not.toContain('hunter2');
  expect(router.rejected()).toEqual([
    { event: 'CATEGORY_DELETE', count: 2, lastReason: 'id: expected string, got undefined' },
  ]);
});

test('an event a store takes without a schema is refused; one only dropped passes', () => {
  const router = new EventRouter();
  const store = vi.fn();
  const dropped = vi.fn();
  router.register('SOME_NEW_EVENT', store);
  router.register('CALL_STARTED', droppingProcessor(dropped));
  router.dispatch('SOME_NEW_EVENT', {});
  router.dispatch('CALL_STARTED', { callId: 'c1' });
  expect(store).not.toHaveBeenCalled();
  expect(dropped).toHaveBeenCalledWith({ callId: 'c1' }, expect.anything());
  expect(router.eventsWithoutSchema()).toEqual(['SOME_NEW_EVENT']);
  expect(router.rejected()).toEqual([{ event: 'SOME_NEW_EVENT', count: 1, lastReason: 'no schema' }]);
});
