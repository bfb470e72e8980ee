import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it } from 'vitest';
import { toastState } from '../../../components/Toast';
import { activateEnglish } from '../../../i18n/catalogs';
import { fakeServer, PEER, resetStore, settle, tearDownStore, type FakeServer } from '../storeTestKit';
import { useMessageOperations } from './useMessageOperations';

let server: FakeServer;
beforeAll(activateEnglish);
beforeEach(() => {
  resetStore();
  server = fakeServer();
});
afterEach(() => {
  toastState.toasts.splice(0);
  tearDownStore();
});

it('a reaction posts MESSAGE_REACT (with the peer in a direct conversation) and changes nothing locally', async () => {
  const { result } = renderHook(() => useMessageOperations({ name: 'Ana', username: 'ana' }, { dmUserId: PEER }));
  await act(async () => {
    result.current.handleReaction('m1', '👍', false);
    await settle();
  });
  expect(server.requests.map((request) => [request.path, request.body])).toEqual([
    ['/message_react', { messageId: 'm1', reactionType: '👍', userName: 'Ana', receiverId: PEER }],
  ]);
  expect(result.current.activeEmojiPickerMessageId).toBeNull();
});

it('without an emoji it only opens the picker for the message', () => {
  const { result } = renderHook(() => useMessageOperations(null));
  act(() => result.current.handleReaction('m7', null, false));
  expect(result.current.activeEmojiPickerMessageId).toBe('m7');
  expect(server.requests).toEqual([]);
});

it('a refused reaction says so, naming the direction', async () => {
  server.failWith = 403;
  const { result } = renderHook(() => useMessageOperations({ name: '', username: 'ana' }));
  await act(async () => {
    result.current.handleReaction('m1', '👍', true);
    await settle();
  });
  expect(server.requests[0]?.body.userName).toBe('ana');
  expect(toastState.toasts.map((toast) => toast.text)).toEqual(["Reaction failed. Couldn't remove reaction. Try again."]);
});
