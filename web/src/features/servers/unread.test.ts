import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serverStoreState as state } from './state';
import type { MessageBufferPort } from './ports';
import { setSilentPorts } from './testing/portsTestKit';
import { applyMessageAck, countProc, markChannelAsRead, setManualUnread } from './unread';
import {
  channel,
  ctx,
  invalidated,
  ME,
  resetAll,
  sent,
  settle,
  tearDown,
  withCurrentServer,
} from './testKit';
import { routed } from '../../realtime/testing/routed';

beforeEach(() => {
  vi.useFakeTimers();
  resetAll();
  withCurrentServer([channel('a'), channel('b')]);
  buffers({});
});

/** The message buffers as these tests see them: channel b is open. */
function buffers(parts: Partial<MessageBufferPort>): void {
  setSilentPorts({ messages: { activeChannelId: () => 'b', ...parts } });
}
afterEach(() => {
  vi.useRealTimers();
  tearDown();
});

const update = (payload: unknown) => routed(countProc, 'UNREAD_COUNT_UPDATE', payload, ctx());

describe('countProc', () => {
  it.each([
    ['channel increment', { channelId: 'a', serverId: 's1', action: 'increment', contentType: 'channel' }, { a: 3 }, 3],
    ['increment for the active channel is ignored', { channelId: 'b', serverId: 's1', action: 'increment', contentType: 'channel' }, { b: 0 }, 2],
    ['decrement for the active channel is applied', { channelId: 'b', serverId: 's1', action: 'decrement', contentType: 'channel' }, { b: 0 }, 2],
    ['decrement never goes below 0', { channelId: 'a', serverId: 's1', action: 'decrement', contentType: 'channel' }, { a: 1 }, 1],
    ['task items count under their own key', { serverId: 's1', action: 'increment', contentType: 'task' }, { 'server:s1:task': 1 }, 3],
    ['calendar items count under the event key', { serverId: 's1', contentType: 'calendar' }, { 'server:s1:event': 1 }, 3],
    ['no content type stores a given count, no total touched', { channelId: 'a', count: 7 }, { a: 7 }, 2],
  ] as const)('%s', (_case, payload, counts, total) => {
    state.unreadCounts = { a: 2, b: 0 };
    state.serverUnreadTotals = { s1: 2 };
    update(payload);
    expect(state.unreadCounts).toMatchObject(counts);
    expect(state.serverUnreadTotals.s1).toBe(total);
    expect(invalidated).toContainEqual(['unread-counts']);
  });

  it('a mention count without an action leaves the unread count', () => {
    state.unreadCounts = { a: 4 };
    update({ channelId: 'a', mentionCount: 2 });
    expect(state.mentionCounts.a).toBe(2);
    expect(state.unreadCounts.a).toBe(4);
  });

  it('direct messages: increment adds, decrement floors at 0, the open conversation ignores increments', () => {
    update({ channelId: 'peer', action: 'increment', contentType: 'dm' });
    update({ channelId: 'peer', action: 'increment', contentType: 'dm' });
    update({ channelId: 'b', action: 'increment', contentType: 'dm' });
    update({ channelId: 'other', action: 'decrement', contentType: 'dm' });
    expect(state.dmUnreadCounts).toEqual({ peer: 2, other: 0 });
  });

  it('a batch applies in order, each reading what the previous left; no list is ignored', () => {
    const batch = (payload: unknown) => routed(countProc, 'UNREAD_COUNT_BATCH', payload, ctx());
    const inc = { channelId: 'a', serverId: 's1', action: 'increment', contentType: 'channel' };
    batch({ updates: [inc, inc] });
    batch({});
    expect(state.unreadCounts.a).toBe(2);
    expect(state.serverUnreadTotals.s1).toBe(2);
  });
});

describe('markChannelAsRead', () => {
  it('three marks within 50 ms send one acknowledgement; the server total is recomputed', async () => {
    buffers({ lastMessageId: () => 'm9' });
    state.unreadCounts = { a: 3, b: 1 };
    state.serverUnreadTotals = { s1: 4 };
    state.mentionCounts = { a: 1 };
    const marks = [markChannelAsRead('a')];
    await vi.advanceTimersByTimeAsync(20);
    marks.push(markChannelAsRead('a'));
    await vi.advanceTimersByTimeAsync(20);
    marks.push(markChannelAsRead('a'));
    await settle();
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({
      path: '/api/unread/ack',
      body: { channelId: 'a', messageId: 'm9', isDm: false, serverId: 's1' },
    });
    expect(state.unreadCounts.a).toBe(0);
    expect(state.serverUnreadTotals.s1).toBe(1);
    expect(state.mentionCounts.a).toBe(0);
    expect(state.localReadMessageIds.a).toBe('m9');
    sent[0]?.answer(200, { success: true });
    await Promise.all(marks);
    await vi.advanceTimersByTimeAsync(100);
    void markChannelAsRead('a');
    await settle();
    expect(sent).toHaveLength(2);
  });

  it('an optimistic temporary id is never acknowledged; without an id MARK_READ is sent', async () => {
    buffers({ lastMessageId: () => '1797835958637_mk8oevpk9' });
    void markChannelAsRead('a');
    await settle();
    expect(sent[0]).toMatchObject({ path: '/api/unread/mark-read', body: { channelId: 'a' } });
    expect(state.localReadMessageIds.a).toBeUndefined();
  });

  it('a channel marked unread by hand is left alone; a failed request keeps the local zero', async () => {
    state.unreadCounts = { a: 2, b: 5 };
    setManualUnread('a', true);
    await markChannelAsRead('a');
    void markChannelAsRead('b');
    await settle();
    expect(sent).toHaveLength(1);
    sent[0]?.answer(500, {});
    await vi.advanceTimersByTimeAsync(0);
    expect(state.unreadCounts).toEqual({ a: 2, b: 0 });
  });
});

describe('MESSAGE_ACK', () => {
  it.each([
    ['the newest loaded message gives 1, not 0', 0, 1],
    ['three later messages give 3', 3, 3],
  ])('manual: %s', async (_case, after, count) => {
    buffers({ countAfter: () => after });
    await applyMessageAck(
      { channelId: 'a', messageId: 'm1', userId: ME, manual: true, serverId: 's1' },
      ctx(),
    );
    expect(state.unreadCounts.a).toBe(count);
    expect(state.serverUnreadTotals.s1).toBe(count);
    expect(state.manualUnreadChannels.has('a')).toBe(true);
  });

  it('manual on a message not loaded asks the server, at least 1', async () => {
    const acking = applyMessageAck(
      { channelId: 'peer', messageId: 'm1', userId: ME, manual: true, isDm: true },
      ctx(),
    );
    await settle();
    expect(sent[0]?.path).toBe('/api/unread/dm/peer');
    sent[0]?.answer(200, { count: 0 });
    await acking;
    expect(state.dmUnreadCounts.peer).toBe(1);
  });

  it('a non-manual ack clears the mark and the count; acks of other users are ignored', async () => {
    state.unreadCounts = { a: 4 };
    setManualUnread('a', true);
    await applyMessageAck({ channelId: 'a', messageId: 'm2', userId: 'someone' }, ctx());
    expect(state.unreadCounts.a).toBe(4);
    await applyMessageAck({ channelId: 'a', messageId: 'm2', userId: ME }, ctx());
    expect(state.unreadCounts.a).toBe(0);
    expect(state.manualUnreadChannels.has('a')).toBe(false);
    expect(state.localReadMessageIds.a).toBe('m2');
  });
});
