import { expect, test, vi } from 'vitest';
import { EventRouter } from './eventRouter';

const errors = () => vi.mocked(console.error).mock.calls.map((call) => String(call[1]));

test('processors run in registration order with the payload and the context', () => {
  const router = new EventRouter();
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
  const router = new EventRouter();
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
  const router = new EventRouter();
  const cache = { invalidateQueries: () => undefined };
  router.setContext({ queryClient: cache });
  router.setContext({ userId: 'u2' });
  expect(router.getContext()).toEqual({ userId: 'u2', queryClient: cache });
});
