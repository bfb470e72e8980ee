import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MemberListItem } from '../../lib/records/types';
import { socketService } from '../../realtime/socketService';
import { serverStoreState as state } from './state';
import { ctx, resetAll, sent, server, settle, tearDown } from './testKit';
import { memberActions } from './memberActions';
import { leaveMemberList, onMemberListScroll, showMemberList } from './memberListWindow';
import { memberProc, resetMemberProc } from './memberProc';
import { setSilentPorts } from './testing/portsTestKit';
import { routed } from '../../realtime/testing/routed';

let emitted: [string, ...unknown[]][];

beforeEach(() => {
  vi.useFakeTimers();
  resetAll();
  resetMemberProc();
  state.currentServer = server('s1');
  emitted = [];
  vi.spyOn(socketService, 'requestMemberList').mockImplementation((...args) => {
    emitted.push(['REQUEST_MEMBER_LIST', ...args]);
    return true;
  });
  vi.spyOn(socketService, 'subscribeMemberRange').mockImplementation((...args) => {
    emitted.push(['MEMBER_LIST_SUBSCRIBE', ...args]);
    return true;
  });
  vi.spyOn(socketService, 'unsubscribeMemberList').mockImplementation((...args) => {
    emitted.push(['MEMBER_LIST_UNSUBSCRIBE', ...args]);
    return true;
  });
});
afterEach(() => {
  leaveMemberList();
  vi.useRealTimers();
  tearDown();
});

const run = (event: keyof typeof memberProc, payload: unknown) => routed(memberProc, event, payload, ctx());

const heading = (id: string, count: number): MemberListItem => ({ type: 'group', id, name: id, count });
const member = (id: string, name: string, isOnline: boolean): MemberListItem => ({
  type: 'member',
  id,
  name,
  isOnline,
  isBot: false,
  roles: [],
});
const shape = () =>
  state.memberListItems.map((item) => (item.type === 'group' ? `${item.id}:${item.count}` : item.name));

describe('member-list window', () => {
  it('showing requests and subscribes 0 to 100 and unsubscribes the previous server', () => {
    showMemberList('s0');
    emitted = [];
    showMemberList('s1');
    expect(emitted).toEqual([
      ['MEMBER_LIST_UNSUBSCRIBE', 's0'],
      ['REQUEST_MEMBER_LIST', 's1', 0, 100],
      ['MEMBER_LIST_SUBSCRIBE', 's1', 0, 100],
    ]);
    expect(state.memberListRange.s1).toEqual({ start: 0, end: 100 });
  });

  it('scrolling to 80 of 300 requests 0 to 150 once, 150 ms after scrolling stops', () => {
    showMemberList('s1');
    state.memberListTotalItems = 300;
    emitted = [];
    onMemberListScroll(70);
    onMemberListScroll(80);
    vi.advanceTimersByTime(100);
    onMemberListScroll(81);
    vi.advanceTimersByTime(149);
    expect(emitted).toEqual([]);
    vi.advanceTimersByTime(1);
    onMemberListScroll(82);
    vi.advanceTimersByTime(500);
    expect(emitted).toEqual([
      ['REQUEST_MEMBER_LIST', 's1', 0, 150],
      ['MEMBER_LIST_SUBSCRIBE', 's1', 0, 150],
    ]);
  });

  it('a window that already holds every entry does not grow', () => {
    showMemberList('s1');
    state.memberListTotalItems = 90;
    emitted = [];
    onMemberListScroll(89);
    vi.advanceTimersByTime(500);
    expect(emitted).toEqual([]);
  });

  it('adds and removes refresh the stored range once, 500 ms after the last', () => {
    state.memberListRange = { s1: { start: 0, end: 0 } };
    run('MEMBER_LIST_UPDATE', { serverId: 's1', type: 'add', member: { id: 'u1' } });
    vi.advanceTimersByTime(300);
    run('MEMBER_LIST_UPDATE', { serverId: 's1', type: 'remove', member: { id: 'u2' } });
    vi.advanceTimersByTime(499);
    expect(emitted).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(emitted).toEqual([['REQUEST_MEMBER_LIST', 's1', 0, 99]]);
    expect(state.serverMembers.map((m) => [m.name, m.isOnline])).toEqual([['Unknown', true]]);
    expect(state.totalMembers).toBe(1);
  });

  it('window data for another server is ignored', () => {
    run('MEMBER_LIST_DATA', { serverId: 's2', items: [heading('__online__', 1)], totalItems: 1 });
    expect(state.memberListItems).toEqual([]);
    run('MEMBER_LIST_DATA', {
      serverId: 's1',
      items: [heading('__online__', 1)],
      totalItems: 300,
      memberCount: 299,
      onlineCount: 1,
    });
    expect([state.memberListTotalItems, state.totalMembers, state.onlineCount]).toEqual([300, 299, 1]);
  });
});

describe('presence in the window', () => {
  beforeEach(() => {
    state.memberListItems = [
      heading('r-mod', 1),
      member('m', 'Mod', true),
      heading('__online__', 2),
      member('a', 'alice', true),
      member('c', 'Carol', true),
      heading('__offline__', 2),
      member('b', 'Bob', false),
      member('d', 'dave', false),
    ];
    state.memberListGroups = [
      { id: 'r-mod', count: 1 },
      { id: '__online__', count: 2 },
      { id: '__offline__', count: 2 },
    ];
    state.onlineCount = 3;
  });

  it('going offline moves under "__offline__" in name order, case-insensitively', () => {
    run('PRESENCE_UPDATE', { userId: 'c', isOnline: false });
    expect(shape()).toEqual(['r-mod:1', 'Mod', '__online__:1', 'alice', '__offline__:3', 'Bob', 'Carol', 'dave']);
    expect(state.memberListGroups.map((g) => g.count)).toEqual([1, 1, 3]);
    expect(state.onlineCount).toBe(2);
  });

  it('under a role heading or already under the right heading, the entry changes in place', () => {
    run('PRESENCE_UPDATE', { userId: 'm', isOnline: false, statusType: 'idle' });
    run('PRESENCE_UPDATE', { userId: 'a', isOnline: true });
    expect(shape()).toEqual(['r-mod:1', 'Mod', '__online__:2', 'alice', 'Carol', '__offline__:2', 'Bob', 'dave']);
    expect(state.memberListItems[1]).toMatchObject({ isOnline: false, statusType: 'idle' });
    expect(state.onlineCount).toBe(3);
  });

  it('outside the window the counts move only when the presence store shows a real change', () => {
    run('PRESENCE_UPDATE', { userId: 'zed', isOnline: true });
    expect(state.onlineCount).toBe(3);
    setSilentPorts({ presence: { onlineChanged: (userId) => userId === 'zed' } });
    run('PRESENCE_UPDATE', { userId: 'yan', isOnline: true });
    run('PRESENCE_UPDATE', { userId: 'zed', isOnline: true });
    expect(shape().filter((entry) => entry.startsWith('__'))).toEqual(['__online__:3', '__offline__:1']);
    expect(state.onlineCount).toBe(4);
  });

  it('an update for another server is ignored', () => {
    run('PRESENCE_UPDATE', { userId: 'c', isOnline: false, serverId: 's2' });
    expect(state.onlineCount).toBe(3);
  });
});

describe('member pages', () => {
  const page = (ids: string[], hasNext: boolean) => ({
    success: true,
    data: {
      members: ids.map((id) => ({ id, name: id, serverAvatar: '' })),
      pagination: { page: 1, totalPages: 2, total: 12, hasNext },
    },
  });

  it('maps a page, appends the next and drops an answer whose search no longer matches', async () => {
    void memberActions.fetchServerMembers('s1');
    await settle();
    expect(sent[0]?.path).toBe('/api/servers/s1/members');
    expect(Object.fromEntries(sent[0]?.query ?? [])).toEqual({ page: '1', limit: '10', search: '' });
    sent[0]?.answer(200, page(['u1'], true));
    await vi.advanceTimersByTimeAsync(0);
    expect(state.serverMembers[0]).toMatchObject({ userId: 'u1', serverAvatar: null, roles: [] });
    void memberActions.loadMoreMembers();
    await settle();
    sent[1]?.answer(200, page(['u2'], false));
    await vi.advanceTimersByTimeAsync(0);
    expect(state.filteredMembers.map((m) => m.id)).toEqual(['u1', 'u2']);

    const stale = memberActions.searchMembers('al');
    await settle();
    const fresh = memberActions.searchMembers('ali');
    await settle();
    sent[3]?.answer(200, page(['alice'], false));
    sent[2]?.answer(200, page(['al-stale'], false));
    await Promise.all([stale, fresh]);
    expect(state.serverMembers.map((m) => m.id)).toEqual(['alice']);
    expect(state.isLoadingMembers).toBe(false);
  });

  it('ban throws on a failure; kick answers a record', async () => {
    await expect(memberActions.banUserFromServer('', 'u1')).rejects.toThrow('Missing server or user ID');
    const banning = memberActions.banUserFromServer('s1', 'u1');
    await settle();
    sent[0]?.answer(403, { success: false, message: 'Not allowed' });
    await expect(banning).rejects.toThrow();
    expect(await memberActions.kickMember('s1', '')).toEqual({
      success: false,
      error: 'Missing server or member ID',
    });
  });
});
