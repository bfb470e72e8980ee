import { describe, expect, it, vi } from 'vitest';
import {
  fetchInitialMessages,
  fetchNewerMessages,
  fetchNewerOnReconnect,
  fetchOlderMessages,
  forceRefreshMessages,
  jumpToMessageFetch,
  setActiveChannel,
} from './history';
import { messageProc } from './messageProc';
import { ensureBuffer, evictBuffers, getBuffer, messageState, removeBuffer } from './state';
import {
  at,
  fakeServer,
  ME,
  msg,
  settle,
  useStoreFixture,
} from './storeTestKit';
import { LRU_MAX_CHANNELS, type Message } from './types';

useStoreFixture();

const ids = (list: readonly Message[] | undefined) => (list ?? []).map((m) => m.id);
const conversation = (count: number) => Array.from({ length: count }, (_, i) => msg(i));

describe('fetchInitialMessages', () => {
  it('two calls at the same moment send one request and share its answer', async () => {
    const server = fakeServer(conversation(10));
    server.hold = true;
    const first = fetchInitialMessages('c1', false);
    const second = fetchInitialMessages('c1', false);
    expect(getBuffer('c1')?.isLoadingInitial).toBe(true);
    server.release();
    const [a, b] = await Promise.all([first, second]);
    expect(server.requests).toHaveLength(1);
    expect(a).toEqual(b);
    expect(ids(a.messages)).toHaveLength(10);
    expect(getBuffer('c1')).toMatchObject({ ready: true, isLoadingInitial: false, hasMoreBefore: false });
  });

  it.each([
    ['a channel', 'c 1', false, '/api/messages/c%201'],
    ['a direct conversation', 'peer', true, '/api/dm/peer'],
  ])('asks for the newest page of %s, encoded and uncached', async (_case, id, isDM, path) => {
    const server = fakeServer();
    await fetchInitialMessages(id, isDM);
    const request = server.requests[0];
    expect(request?.path).toBe(path);
    expect(Object.fromEntries(request?.query ?? [])).toEqual({ limit: '50', page: '1' });
    expect(request?.cache).toBe('no-store');
  });

  it('a ready buffer answers at once without a request', async () => {
    const server = fakeServer(conversation(3));
    await fetchInitialMessages('c1', false);
    const again = await fetchInitialMessages('c1', false);
    expect(server.requests).toHaveLength(1);
    expect(ids(again.messages)).toEqual(['m0', 'm1', 'm2']);
  });

  it('a page arriving for an evicted buffer is discarded', async () => {
    const server = fakeServer(conversation(3));
    server.hold = true;
    const pending = fetchInitialMessages('c1', false);
    removeBuffer('c1');
    server.release();
    expect(await pending).toEqual({ success: false, reason: 'Channel evicted' });
    expect(getBuffer('c1')).toBeUndefined();
  });

  it('a failure is kept as fetchError and the loading flag is cleared', async () => {
    const server = fakeServer();
    server.failWith = 404;
    const result = await fetchInitialMessages('c1', false);
    expect(result).toEqual({ success: false, error: 'Server says no' });
    expect(getBuffer('c1')).toMatchObject({ isLoadingInitial: false, fetchError: 'Server says no', ready: false });
  });

  it('with more history the older side is prefetched 100 ms later', async () => {
    const server = fakeServer(conversation(120));
    await fetchInitialMessages('c1', false);
    expect(server.requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(server.requests[1]?.query.get('before')).toBe(at(70));
    expect(ids(getBuffer('c1')?.olderBuffer.messages)).toHaveLength(50);
  });
});

describe('fetchOlderMessages and fetchNewerMessages guards', () => {
  it.each([
    ['no buffer', () => fetchOlderMessages('nope'), { success: false, error: 'Buffer not found' }],
    ['no newer: no buffer', () => fetchNewerMessages('nope'), { success: false, error: 'Buffer not found' }],
  ])('%s', async (_case, run, expected) => {
    fakeServer();
    expect(await run()).toEqual(expected);
  });

  it('"Already loading" while an older page is on its way; "No more messages" at the start', async () => {
    const server = fakeServer(conversation(60));
    await fetchInitialMessages('c1', false);
    server.hold = true;
    const first = fetchOlderMessages('c1');
    expect(await fetchOlderMessages('c1')).toEqual({ success: false, reason: 'Already loading' });
    server.release();
    expect(await first).toMatchObject({ success: true });
    expect(getBuffer('c1')?.messages).toHaveLength(60);
    expect(await fetchOlderMessages('c1')).toEqual({ success: false, reason: 'No more messages' });
    expect(await fetchNewerMessages('c1')).toEqual({ success: false, reason: 'No newer messages' });
  });

  it('a scroll while the older prefetch runs waits for it and inserts it, one request in all', async () => {
    const server = fakeServer(conversation(120));
    await fetchInitialMessages('c1', false);
    server.hold = true;
    await vi.advanceTimersByTimeAsync(100);
    const older = fetchOlderMessages('c1');
    server.release();
    expect(await older).toMatchObject({ success: true, fromBuffer: true });
    expect(server.requests).toHaveLength(2);
    expect(getBuffer('c1')?.messages[0]?.id).toBe('m20');
  });
});

describe('jumps and refreshes keep the side buffers on their side', () => {
  it('a jump far back drops the previous window instead of putting it in the older side', async () => {
    fakeServer(conversation(1000));
    await fetchInitialMessages('c1', false);
    const result = await jumpToMessageFetch('c1', 'm100', false);
    expect(result).toMatchObject({ success: true, targetMessageFound: true });
    const buffer = getBuffer('c1');
    expect(buffer?.messages[0]?.id).toBe('m75');
    expect(buffer?.olderBuffer.messages).toHaveLength(0);
    expect(buffer).toMatchObject({ hasMoreBefore: true, hasMoreAfter: true, gapCount: 0 });
    expect(buffer?.newerBuffer.messages).toHaveLength(0);
  });

  it('a refresh keeps the previous window as the older side only when it joins the new page', async () => {
    const server = fakeServer(conversation(100));
    await fetchInitialMessages('c1', false);
    await vi.advanceTimersByTimeAsync(100);
    await fetchOlderMessages('c1');
    expect(getBuffer('c1')?.messages[0]?.id).toBe('m0');
    server.conversation.push(msg(100), msg(101));
    await forceRefreshMessages('c1', false);
    const buffer = getBuffer('c1');
    expect(ids(buffer?.messages)).toEqual(ids(conversation(102).slice(52)));
    expect(ids(buffer?.olderBuffer.messages)).toEqual(ids(conversation(52)));
    expect(buffer?.hasMoreAfter).toBe(false);
  });

  it('a target held in a side buffer is inserted without a request', async () => {
    const server = fakeServer(conversation(120));
    await fetchInitialMessages('c1', false);
    await vi.advanceTimersByTimeAsync(100);
    const result = await jumpToMessageFetch('c1', 'm30', false);
    expect(result).toMatchObject({ success: true, targetMessageFound: true });
    expect(server.requests).toHaveLength(2);
  });
});

describe('delayed gap fill', () => {
  it('away from the live end it fills the newer side buffer and leaves the window where it is', async () => {
    const server = fakeServer(conversation(300));
    await fetchInitialMessages('c1', false);
    await vi.advanceTimersByTimeAsync(100);
    await jumpToMessageFetch('c1', 'm100', false);
    const before = ids(getBuffer('c1')?.messages);
    const incoming = msg(300, { senderId: 'u-other' });
    server.conversation.push(incoming);
    await messageProc.MESSAGE_CREATE?.(incoming, { userId: ME, queryClient: null });
    await messageProc.MESSAGE_CREATE?.(msg(301, { senderId: 'u-other' }), { userId: ME, queryClient: null });
    expect(getBuffer('c1')?.gapCount).toBe(2);
    const requestsBefore = server.requests.length;
    await vi.advanceTimersByTimeAsync(250);
    await settle();
    expect(server.requests.length).toBe(requestsBefore + 3);
    const buffer = getBuffer('c1');
    expect(ids(buffer?.messages)).toEqual(before);
    expect(ids(buffer?.newerBuffer.messages)).toEqual(ids(conversation(276).slice(126)));
    expect(buffer?.newerBuffer.hasMore).toBe(true);
  });

  it('at the live end the catch-up appends to the window', async () => {
    const server = fakeServer(conversation(10));
    await fetchInitialMessages('c1', false);
    server.conversation.push(msg(10), msg(11));
    setActiveChannel('c1', false);
    await settle();
    expect(server.requests[1]?.query.get('after')).toBe(at(9));
    expect(ids(getBuffer('c1')?.messages).slice(-2)).toEqual(['m10', 'm11']);
    expect(getBuffer('c1')?.hasMoreAfter).toBe(false);
  });
});

describe('catch-up at the live end', () => {
  it('stops after 6 full pages and then says newer messages remain', async () => {
    const server = fakeServer(conversation(10));
    await fetchInitialMessages('c1', false);
    server.conversation.push(...Array.from({ length: 400 }, (_, i) => msg(10 + i)));
    const result = await fetchNewerOnReconnect('c1');
    expect(result.success).toBe(true);
    expect(server.requests).toHaveLength(7);
    const buffer = getBuffer('c1');
    expect(buffer?.messages.at(-1)?.id).toBe('m309');
    expect(buffer?.messages).toHaveLength(200);
    expect(buffer?.hasMoreAfter).toBe(true);
    expect(buffer?.afterCursor).toBe(at(309));
    expect(await fetchNewerMessages('c1')).toMatchObject({ success: true });
    expect(server.requests[7]?.query.get('after')).toBe(at(309));
  });

  it('an empty page marks the live end and clears the gap count', async () => {
    fakeServer(conversation(10));
    await fetchInitialMessages('c1', false);
    const buffer = getBuffer('c1');
    if (buffer) buffer.gapCount = 3;
    await fetchNewerOnReconnect('c1');
    expect(buffer).toMatchObject({ gapCount: 0, hasMoreAfter: false });
  });
});

describe('eviction', () => {
  it('opening a 51st conversation drops the least recently used one, never the active one', async () => {
    fakeServer();
    for (let i = 0; i < LRU_MAX_CHANNELS; i += 1) {
      vi.setSystemTime(new Date(at(i)));
      ensureBuffer(`c${i}`, false);
    }
    vi.setSystemTime(new Date(at(100)));
    setActiveChannel('c0', false);
    vi.setSystemTime(new Date(at(101)));
    setActiveChannel('new', false);
    await settle();
    const held = Object.keys(messageState.channels);
    expect(held).toHaveLength(LRU_MAX_CHANNELS);
    expect(held).not.toContain('c1');
    expect(held).toContain('c0');
    expect(held).toContain('new');
  });

  it('the active buffer is kept even when it is the oldest', () => {
    vi.setSystemTime(new Date(at(0)));
    ensureBuffer('first', false);
    messageState.activeChannelId = 'first';
    for (let i = 1; i <= LRU_MAX_CHANNELS; i += 1) {
      vi.setSystemTime(new Date(at(i)));
      ensureBuffer(`c${i}`, false);
    }
    expect(evictBuffers()).toEqual(['c1']);
    expect(Object.keys(messageState.channels)).toContain('first');
  });
});
