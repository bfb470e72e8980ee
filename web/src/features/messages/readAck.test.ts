import { beforeEach, describe, expect, it, vi } from 'vitest';
import { authState } from '../auth';
import { serverStoreState } from '../servers';
import { flushPendingAcks, updateReadStatus } from './readAck';
import { clearAllMessages } from './state';
import {
  fakeServer,
  msg,
  PEER,
  readyWindow,
  settle,
  type FakeServer,
  useStoreFixture,
} from './storeTestKit';

let server: FakeServer;

useStoreFixture();
beforeEach(() => {
  server = fakeServer();
});

const acks = () => server.requests.filter((r) => r.path === '/api/unread/ack').map((r) => r.body);

describe('updateReadStatus', () => {
  it('three calls within 3 s post one acknowledgement, and every call settles with its outcome', async () => {
    readyWindow(PEER, [msg(1), msg(2)], true);
    serverStoreState.dmUnreadCounts = { [PEER]: 3 };
    const calls = [updateReadStatus(PEER)];
    expect(serverStoreState.dmUnreadCounts[PEER]).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1000);
    calls.push(updateReadStatus(PEER));
    await vi.advanceTimersByTimeAsync(1000);
    calls.push(updateReadStatus(PEER));
    await vi.advanceTimersByTimeAsync(2999);
    expect(acks()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await Promise.all(calls)).toEqual([{ success: true }, { success: true }, { success: true }]);
    expect(acks()).toEqual([{ channelId: PEER, messageId: 'm2', isDm: true }]);
    expect(serverStoreState.localReadMessageIds[PEER]).toBe('m2');
  });

  it('again for the same newest message within 5 s posts nothing; after 5 s it posts again', async () => {
    readyWindow(PEER, [msg(1)], true);
    void updateReadStatus(PEER);
    await vi.advanceTimersByTimeAsync(3000);
    expect(await updateReadStatus(PEER)).toEqual({ success: true });
    await vi.advanceTimersByTimeAsync(4999);
    expect(await updateReadStatus(PEER)).toEqual({ success: true });
    expect(acks()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    void updateReadStatus(PEER);
    await vi.advanceTimersByTimeAsync(3000);
    expect(acks()).toHaveLength(2);
  });

  it('the optimistic copy is never acknowledged; an empty window falls back to the read pointer', async () => {
    readyWindow(PEER, [msg(1), msg(2, { id: 'temp_1_abc', _optimistic: true })], true);
    readyWindow('u-other', [], true);
    serverStoreState.localReadMessageIds = { 'u-other': 'p7' };
    void updateReadStatus(PEER);
    void updateReadStatus('u-other');
    await vi.advanceTimersByTimeAsync(3000);
    expect(acks()).toEqual([
      { channelId: PEER, messageId: 'm1', isDm: true },
      { channelId: 'u-other', messageId: 'p7', isDm: true },
    ]);
  });

  it.each([
    ['signed out', () => (authState.user = null), { success: false, error: 'Not authenticated' }],
    ['a failing request', () => (server.failWith = 500), { success: false, error: 'Server says no' }],
  ])('%s is reported', async (_case, arrange, expected) => {
    readyWindow(PEER, [msg(1)], true);
    arrange();
    const result = updateReadStatus(PEER);
    await vi.advanceTimersByTimeAsync(3000);
    expect(await result).toEqual(expected);
  });

  it('clearing the buffers cancels the timer and settles its callers', async () => {
    readyWindow(PEER, [msg(1)], true);
    const pending = updateReadStatus(PEER);
    clearAllMessages();
    await vi.advanceTimersByTimeAsync(3000);
    expect(await pending).toEqual({ success: false, error: 'Cancelled' });
    expect(acks()).toEqual([]);
  });
});

describe('flushPendingAcks', () => {
  it('sends the pending acknowledgements at once as keep-alive requests and cancels their timers', async () => {
    readyWindow(PEER, [msg(4)], true);
    const pending = updateReadStatus(PEER);
    await flushPendingAcks();
    await settle();
    expect(await pending).toEqual({ success: true });
    expect(server.requests.map((r) => [r.body, r.keepalive])).toEqual([
      [{ channelId: PEER, messageId: 'm4', isDm: true }, true],
    ]);
    await vi.advanceTimersByTimeAsync(3000);
    expect(acks()).toHaveLength(1);
  });

  it('without an access token nothing is posted', async () => {
    readyWindow(PEER, [msg(4)], true);
    void updateReadStatus(PEER);
    authState.jwt = null;
    await flushPendingAcks();
    expect(acks()).toEqual([]);
  });
});
