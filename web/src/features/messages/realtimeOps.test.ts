import { describe, expect, it, vi } from 'vitest';
import { fetchNewerOnReconnect, fetchOlderMessages } from './history';
import {
  addReaction,
  bulkRemoveMessages,
  deleteRealtimeMessage,
  receiveRealtimeMessage,
  removeAllReactionsFromMessage,
  removeEmojiReactionsFromMessage,
  removeReaction,
  updateRealtimeMessage,
} from './realtimeOps';
import { ensureBuffer, generateTempId, getBuffer } from './state';
import {
  at,
  fakeServer,
  ME,
  msg,
  readyWindow,
  useStoreFixture,
} from './storeTestKit';
import type { Message } from './types';
import {
  appendOptimisticMessage,
  findOptimisticByNonce,
  markOptimistic,
  removeMessage,
  removeOptimisticByNonce,
  replaceByNonce,
  replaceMessage,
  restoreMessage,
} from './window';

useStoreFixture();

const ids = (list: readonly Message[] | undefined) => (list ?? []).map((m) => m.id);

function optimistic(createdSecond: number): Message {
  const tempId = generateTempId();
  return {
    id: tempId,
    _tempId: tempId,
    _nonce: tempId,
    _optimistic: true,
    _status: 'sending',
    channelId: 'c1',
    senderId: ME,
    senderName: 'Me (nick)',
    content: 'hello',
    createdAt: at(createdSecond),
  };
}

describe('receiveRealtimeMessage: the own message arrives twice', () => {
  // The server's copy is stamped later than the local one; both arrivals carry the nonce.
  const serverCopy = (nonce: string): Message => ({
    ...msg(100, { id: 'real-1', senderId: ME, senderName: 'Me', content: 'hello' }),
    createdAt: at(5),
    nonce,
  });

  it.each([
    ['the send answer first, then the gateway echo', ['answer', 'echo']],
    ['the gateway echo first, then the send answer', ['echo', 'answer']],
  ] as const)('%s: replaced in place once, the second adds nothing', (_case, order) => {
    readyWindow('c1', [msg(1), msg(2)]);
    const copy = optimistic(3);
    appendOptimisticMessage('c1', copy);
    const nonce = copy._nonce ?? '';
    const first = { ...serverCopy(nonce), ...(order[0] === 'answer' ? { _nonce: nonce } : {}) };
    const second = { ...serverCopy(nonce), ...(order[1] === 'answer' ? { _nonce: nonce } : {}) };

    expect(receiveRealtimeMessage('c1', first, true)).toBe(true);
    expect(receiveRealtimeMessage('c1', second, true)).toBe(false);

    const buffer = getBuffer('c1');
    expect(ids(buffer?.messages)).toEqual(['m1', 'm2', 'real-1']);
    const real = buffer?.messages[2];
    expect(real).toMatchObject({ content: 'hello', nonce, senderName: 'Me (nick)' });
    expect(real?._optimistic).toBeUndefined();
    expect(real?._tempId).toBeUndefined();
    expect(real?._status).toBeUndefined();
    // Ordering keeps the local time; the record keeps the server's for paging.
    expect(real?._sortAt).toBe(at(3));
    expect(real?.createdAt).toBe(at(5));
    expect(buffer?.pendingNonces.has(nonce)).toBe(false);
    expect(buffer?._idSet.has('real-1')).toBe(true);
    expect(buffer?._idSet.has(copy.id)).toBe(false);
  });

  it('a copy whose real message already arrived without the nonce is removed, not duplicated', () => {
    readyWindow('c1', [msg(1)]);
    const copy = optimistic(2);
    appendOptimisticMessage('c1', copy);
    const real = msg(3, { id: 'real-1', senderId: ME });
    expect(receiveRealtimeMessage('c1', real, true)).toBe(true);
    expect(receiveRealtimeMessage('c1', { ...real, nonce: copy._nonce }, true)).toBe(false);
    expect(ids(getBuffer('c1')?.messages)).toEqual(['m1', 'real-1']);
    expect(getBuffer('c1')?.pendingNonces.has(copy._nonce)).toBe(false);
  });

  it('paging cursors come from server times, never from an optimistic copy', async () => {
    const server = fakeServer([msg(1), msg(2)]);
    readyWindow('c1', [msg(1), msg(2)]);
    appendOptimisticMessage('c1', optimistic(90));
    await fetchNewerOnReconnect('c1');
    expect(server.requests[0]?.query.get('after')).toBe(at(2));

    const copy = optimistic(91);
    appendOptimisticMessage('c1', copy);
    receiveRealtimeMessage('c1', { ...msg(50, { senderId: ME }), nonce: copy._nonce }, true);
    await fetchNewerOnReconnect('c1');
    expect(server.requests[1]?.query.get('after')).toBe(at(50));
  });
});

describe('receiveRealtimeMessage: where a new message goes', () => {
  it('nothing happens for a buffer that is missing or not ready', () => {
    expect(receiveRealtimeMessage('nope', msg(1), false)).toBe(false);
    ensureBuffer('c1', false);
    expect(receiveRealtimeMessage('c1', msg(1), false)).toBe(false);
    expect(getBuffer('c1')?.messages).toHaveLength(0);
  });

  it('away from the live end a new message, even an own one, is dropped and counted', () => {
    const buffer = readyWindow('c1', [msg(1), msg(2)]);
    buffer.hasMoreAfter = true;
    expect(receiveRealtimeMessage('c1', msg(3), false)).toBe(false);
    expect(receiveRealtimeMessage('c1', msg(4, { senderId: ME }), true)).toBe(false);
    expect(buffer.gapCount).toBe(2);
    expect(ids(buffer.messages)).toEqual(['m1', 'm2']);
  });

  it('away from the live end the own copy is still reconciled in place', () => {
    const buffer = readyWindow('c1', [msg(1), msg(2)]);
    const copy = optimistic(3);
    appendOptimisticMessage('c1', copy);
    buffer.hasMoreAfter = true;
    expect(receiveRealtimeMessage('c1', { ...msg(3, { id: 'real' }), nonce: copy._nonce }, true)).toBe(true);
    expect(ids(buffer.messages)).toEqual(['m1', 'm2', 'real']);
    expect(buffer.gapCount).toBe(0);
  });

  it('a message already held is ignored', () => {
    readyWindow('c1', [msg(1), msg(2)]);
    const version = getBuffer('c1')?.version;
    expect(receiveRealtimeMessage('c1', msg(2), false)).toBe(false);
    expect(getBuffer('c1')?.version).toBe(version);
  });

  it('205 into a full window: 200 stay, the 5 oldest go to the older side; scrolling up needs no request', async () => {
    const server = fakeServer();
    const full = Array.from({ length: 200 }, (_, i) => msg(i));
    const buffer = readyWindow('c1', full);
    for (let i = 200; i < 205; i += 1) receiveRealtimeMessage('c1', msg(i), false);
    expect(buffer.messages).toHaveLength(200);
    expect(ids(buffer.olderBuffer.messages)).toEqual(['m0', 'm1', 'm2', 'm3', 'm4']);
    expect(buffer.messages[0]?.id).toBe('m5');
    expect(buffer.hasMoreBefore).toBe(true);
    expect(buffer.beforeCursor).toBe(at(5));

    const result = await fetchOlderMessages('c1');
    expect(result).toMatchObject({ success: true, fromBuffer: true });
    expect(buffer.messages[0]?.id).toBe('m0');
    expect(ids(buffer.newerBuffer.messages)).toEqual(['m200', 'm201', 'm202', 'm203', 'm204']);
    expect(buffer.hasMoreBefore).toBe(false);
    expect(server.requests).toHaveLength(0);
  });
});

describe('edits, deletions and reactions', () => {
  function withSides() {
    const buffer = readyWindow('c1', Array.from({ length: 205 }, (_, i) => msg(i)));
    expect(ids(buffer.olderBuffer.messages)).toContain('m0');
    return buffer;
  }

  it('reach the side buffers too', () => {
    const buffer = withSides();
    expect(updateRealtimeMessage('c1', 'm0', { content: 'edited', isEdited: true })).toBe(true);
    expect(buffer.olderBuffer.messages[0]).toMatchObject({ id: 'm0', content: 'edited' });
    expect(addReaction('c1', 'm1', '👍', 'u2', 'Bo')).toBe(true);
    expect(buffer.olderBuffer.messages[1]?.reactions).toEqual({ '👍': [{ userId: 'u2', userName: 'Bo' }] });
    expect(deleteRealtimeMessage('c1', 'm2')?.id).toBe('m2');
    expect(ids(buffer.olderBuffer.messages)).toEqual(['m0', 'm1', 'm3', 'm4']);
    expect(bulkRemoveMessages('c1', ['m3', 'm100', 'missing'])).toBe(2);
    expect(ids(buffer.olderBuffer.messages)).toEqual(['m0', 'm1', 'm4']);
    expect(buffer._idSet.has('m100')).toBe(false);
  });

  it('an unknown message or buffer is reported as not found', () => {
    readyWindow('c1', [msg(1)]);
    expect(updateRealtimeMessage('c1', 'x', { content: 'y' })).toBe(false);
    expect(deleteRealtimeMessage('c1', 'x')).toBeNull();
    expect(deleteRealtimeMessage('nope', 'm1')).toBeNull();
    expect(addReaction('nope', 'm1', '👍', 'u2', 'Bo')).toBe(false);
  });

  it.each([
    ['add to a new emoji', () => addReaction('c1', 'm1', '🎉', 'u3', 'Cy'), {
      '👍': [{ userId: 'u2', userName: 'Bo' }],
      '🎉': [{ userId: 'u3', userName: 'Cy' }],
    }],
    ['add a user already listed', () => addReaction('c1', 'm1', '👍', 'u2', 'Bo'), {
      '👍': [{ userId: 'u2', userName: 'Bo' }],
    }],
    ['remove the last user deletes the emoji', () => removeReaction('c1', 'm1', '👍', 'u2'), {}],
    ['remove a user not listed', () => removeReaction('c1', 'm1', '👍', 'u9'), {
      '👍': [{ userId: 'u2', userName: 'Bo' }],
    }],
    ['remove all', () => removeAllReactionsFromMessage('c1', 'm1'), {}],
    ['remove one emoji', () => removeEmojiReactionsFromMessage('c1', 'm1', '👍'), {}],
  ] as const)('reactions: %s', (_case, change, expected) => {
    vi.setSystemTime(new Date(at(500)));
    const buffer = readyWindow('c1', [msg(1, { reactions: { '👍': [{ userId: 'u2', userName: 'Bo' }] } })]);
    const before = buffer.messages[0]?.reactions;
    change();
    const after = buffer.messages[0];
    expect(after?.reactions).toEqual(expected);
    expect(after?.reactions).not.toBe(before);
    expect(after?.updatedAt).toBe(at(500));
  });
});

describe('primitives of the send path', () => {
  it('replace by id or nonce keeps the place; remove and restore by id; mark and find by nonce', () => {
    const buffer = readyWindow('c1', [msg(1), msg(2)]);
    const copy = optimistic(3);
    appendOptimisticMessage('c1', copy);
    const nonce = copy._nonce ?? '';
    expect(buffer.pendingNonces.has(nonce)).toBe(true);
    expect(findOptimisticByNonce(nonce)).toMatchObject({ key: 'c1', segment: 'visible', message: { id: copy.id } });
    expect(markOptimistic(nonce, { _status: 'failed', _errorMessage: 'No', _errorType: 'slowmode_active' })).toBe(true);
    expect(buffer.messages[2]).toMatchObject({ _status: 'failed', _errorMessage: 'No', _errorType: 'slowmode_active' });

    expect(replaceMessage('c1', 'm1', msg(40, { id: 'm1', content: 'moved?' }))).toBe(true);
    expect(ids(buffer.messages)).toEqual(['m1', 'm2', copy.id]);
    expect(buffer.messages[0]).toMatchObject({ content: 'moved?', _sortAt: at(1) });

    expect(replaceByNonce('c1', nonce, msg(41, { id: 'real' }))).toBe(true);
    expect(ids(buffer.messages)).toEqual(['m1', 'm2', 'real']);
    expect(buffer.pendingNonces.has(nonce)).toBe(false);

    const removed = removeMessage('c1', 'm2');
    expect(removed?.id).toBe('m2');
    expect(restoreMessage('c1', removed as Message)).toBe(true);
    expect(restoreMessage('c1', removed as Message)).toBe(false);
    expect(ids(buffer.messages)).toEqual(['m1', 'm2', 'real']);
    expect(replaceMessage('c1', 'nope', msg(9))).toBe(false);
    expect(findOptimisticByNonce('nope')).toBeNull();
  });

  it('removeOptimisticByNonce drops the copy from every buffer with its pending nonce', () => {
    readyWindow('c1', [msg(1)]);
    const copy = optimistic(2);
    appendOptimisticMessage('c1', copy);
    expect(removeOptimisticByNonce(copy._nonce ?? '')).toBe(1);
    expect(ids(getBuffer('c1')?.messages)).toEqual(['m1']);
    expect(getBuffer('c1')?.pendingNonces.has(copy._nonce)).toBe(false);
    expect(appendOptimisticMessage('missing', copy)).toBe(false);
  });
});
