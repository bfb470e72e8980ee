import { expect, test } from 'vitest';
import { threadProc } from './threadProc';

test.each([
  ['THREAD_CREATE', 'threadEvent', 'created'],
  ['THREAD_UPDATE', 'threadEvent', 'updated'],
  ['THREAD_DELETE', 'threadEvent', 'deleted'],
  ['THREAD_REPLY_CREATE', 'threadReplyEvent', 'created'],
  ['THREAD_REPLY_UPDATE', 'threadReplyEvent', 'updated'],
  ['THREAD_REPLY_DELETE', 'threadReplyEvent', 'deleted'],
] as const)('%s becomes the window event %s {type "%s"}', (event, windowEvent, type) => {
  const seen: unknown[] = [];
  const listener = (e: Event) => seen.push((e as CustomEvent).detail);
  window.addEventListener(windowEvent, listener);
  threadProc[event]!({ id: 't1' }, { userId: '', queryClient: null });
  window.removeEventListener(windowEvent, listener);
  expect(seen).toEqual([{ type, data: { id: 't1' } }]);
});
