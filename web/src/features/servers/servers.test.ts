import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import { registerSession } from '../../lib/api/apiFetch';
import type { Server, User } from '../../lib/records/types';
import { authState } from '../auth';
import {
  permissionSession,
  permissionState,
  resetPermissionState,
} from '../permissions/permissionStore';
import {
  handleSessionReady,
  resetServerStore,
  serverActions,
  serverPendingNonces,
  serverProc,
  serverStoreState as state,
} from './index';
import { ports } from './ports';
import { setSilentPorts } from './testing/portsTestKit';
import { ctx, holdRequests, invalidated, ME, sent, server, type Sent } from './testing/requests';
import { routed } from '../../realtime/testing/routed';
import { accepted } from '../../realtime/processors';

beforeAll(activateEnglish);

let navigations: string[];
let errors: [string, string][];

/** The server store's slice of SESSION_READY, fed as the router feeds it. */
function ready(payload: unknown) {
  routed({ SESSION_READY: accepted('SESSION_READY', handleSessionReady) }, 'SESSION_READY', payload, ctx());
}

function run(event: keyof typeof serverProc, payload: unknown) {
  routed(serverProc, event, payload, ctx());
}

async function settle() {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

function lastSent(): Sent {
  const request = sent.at(-1);
  if (!request) throw new Error('no request sent');
  return request;
}

beforeEach(() => {
  sent.length = 0;
  invalidated.length = 0;
  navigations = [];
  errors = [];
  resetServerStore();
  resetPermissionState();
  authState.user = { id: ME, $id: ME } as User;
  permissionSession.set(() => ME);
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  stores({});
  holdRequests();
});

/** Every port afresh: the given later stores over silent ones, and an app that records. */
function stores(overrides: Parameters<typeof setSilentPorts>[0]): void {
  setSilentPorts(overrides, {
    navigateTo: (path) => navigations.push(path),
    showError: (title, message) => errors.push([title, message]),
    viewportWidth: () => 1280,
  });
}

it('setting the ports replaces every entry: nothing a test set stays for the next', () => {
  const seen: string[] = [];
  stores({ notes: { loadNotes: () => seen.push('first') } });
  stores({});
  ports().notes.loadNotes({});
  expect(seen).toEqual([]);
});

afterEach(() => {
  vi.unstubAllGlobals();
  authState.user = null;
  registerSession(null);
});

describe('SESSION_READY hydration', () => {
  it('keeps only positive unread counts, drops servers absent from the payload, installs seeds', () => {
    state.unreadCounts = { 'old-channel': 4 };
    state.serverUnreadTotals = { 'old-server': 4 };
    ready({
      servers: {
        s1: {
          server: { id: 's1', name: 'One', ownerId: 'u-owner', icon: '' },
          channels: [
            { channel_id: 'c1', server_id: 's1', category_id: 'k1', name: 'general', type: 'text' },
            { id: 'c3', name: 'bare' },
          ],
          unread_counts: { c1: 0, c2: 3 },
          permission_seed: {
            ownerId: 'u-owner',
            myRoleIds: ['r1'],
            roles: [{ id: 'r1', permissions: String(1n << 40n) }],
          },
          my_member: { serverTagColor: '#fff' },
        },
        s2: { server: { name: 'Two' }, my_member: { nickname: 'Nick', serverTagId: '' } },
      },
      dm_unread_counts: { u2: 1 },
    });
    expect(state.servers.map((s) => [s.id, s.name, s.icon, s.tags])).toEqual([
      ['s1', 'One', null, []],
      ['s2', 'Two', null, []],
    ]);
    expect(state.unreadCounts).toEqual({ c2: 3 });
    expect(state.serverUnreadTotals).toEqual({ s1: 3, s2: 0 });
    expect(state.dmUnreadCounts).toEqual({ u2: 1 });
    expect(
      state.serverChannels.s1?.map((c) => [c.id, c.serverId, c.categoryId, c.isNsfw, c.userLimit]),
    ).toEqual([
      ['c1', 's1', 'k1', false, 0],
      ['c3', 's1', undefined, false, 0],
    ]);
    expect(state.myMemberData).toEqual({
      s2: { nickname: 'Nick', serverTag: '', serverTagColor: '', serverTagEmoji: '' },
    });
    expect([...state._loadedServers]).toEqual(['s1', 's2']);
    expect(Object.keys(permissionState.permissionSeeds)).toEqual(['s1']);
    expect(permissionState.userPermissions.s1?.server).toBeTypeOf('bigint');
  });

  it.each([
    ['without read_states keeps the read pointers', {}, { c9: 'm9' }, { c9: 2 }],
    [
      'with read_states replaces them',
      {
        read_states: {
          c1: { lastReadMessageId: 'm1', mentionCount: 2 },
          c2: { lastReadMessageId: '', mentionCount: 0 },
        },
      },
      { c1: 'm1' },
      { c1: 2 },
    ],
  ])('%s', (_name, extra, readIds, mentions) => {
    state.localReadMessageIds = { c9: 'm9' };
    state.mentionCounts = { c9: 2 };
    ready({ servers: {}, ...extra });
    expect(state.localReadMessageIds).toEqual(readIds);
    expect(state.mentionCounts).toEqual(mentions);
  });

  it('ignores a payload without servers and hands present parts to the bound stores', () => {
    state.servers = [server('keep')];
    ready({ user: {} });
    expect(state.servers.map((s) => s.id)).toEqual(['keep']);

    const calls: unknown[] = [];
    stores({
      notes: { loadNotes: (notes) => calls.push(['notes', notes]) },
      serverTags: { setTagDefinitions: (id, defs) => calls.push(['tags', id, defs]) },
      customisation: { setCustomizationsFromBulk: (map) => calls.push(['custom', map]) },
      screening: { bulkCheckScreening: async (ids) => calls.push(['screening', ids]) },
    });
    ready({
      servers: {
        s1: { server: {}, tag_definitions: [], server_customization: { a: 1 } },
        s2: { server: {}, tag_definitions: [{ id: 't' }] },
      },
      user_notes: { u2: 'hi' },
    });
    expect(calls).toEqual([
      ['notes', { u2: 'hi' }],
      ['custom', { s1: { a: 1 } }],
      ['tags', 's2', [{ id: 't' }]],
      ['screening', ['s1', 's2']],
    ]);
  });
});

describe('server events', () => {
  beforeEach(() => {
    state.servers = [server('s1'), server('s2'), server('s3')];
    state.currentServer = state.servers[1] as Server;
  });

  it.each([
    ['a server not current: removed without a dialog', 's1', [], 's2'],
    [
      'the current server: removed with a dialog and home',
      's2',
      [['Server Removal', 'You have been removed from the server: Server s2']],
      null,
    ],
  ])('SERVER_UPDATE whose members lack the user, %s', (_name, id, dialogs, current) => {
    run('SERVER_UPDATE', { id, members: ['u-other'] });
    expect(state.servers.map((s) => s.id)).not.toContain(id);
    expect(errors).toEqual(dialogs);
    expect(state.currentServer?.id ?? null).toBe(current);
    expect(navigations).toEqual(current ? [] : ['/app']);
  });

  it('SERVER_UPDATE merges into the list and the current server, appends an unknown one', () => {
    run('SERVER_UPDATE', { id: 's2', name: 'Renamed', members: [ME] });
    run('SERVER_UPDATE', { id: 's9', name: 'New' });
    expect(state.servers.map((s) => s.name)).toEqual(['Server s1', 'Renamed', 'Server s3', 'New']);
    expect(state.currentServer?.name).toBe('Renamed');
    expect(invalidated).toContainEqual(['servers']);
  });

  it.each([
    ['SERVER_MEMBER_KICK', 'You have been kicked from Guild'],
    ['SERVER_MEMBER_BAN', 'You have been banned from Guild'],
  ] as const)(
    '%s of the user removes the current server; of another user only invalidates',
    (event, text) => {
      run(event, { userId: 'u-other', serverId: 's2', serverName: 'Guild' });
      expect(state.servers).toHaveLength(3);
      expect(invalidated).toEqual([['servers']]);
      run(event, { userId: ME, serverId: 's2', serverName: 'Guild' });
      expect(state.servers.map((s) => s.id)).toEqual(['s1', 's3']);
      expect(state.currentServer).toBeNull();
      expect(navigations).toEqual(['/app']);
      expect(errors).toEqual([['Server Access Removed', text]]);
    },
  );

  it('SERVER_DELETE from someone else removes the server; SERVER_READY hydrates one', () => {
    run('SERVER_DELETE', { id: 's2' });
    expect(state.currentServer).toBeNull();
    run('SERVER_READY', {
      serverId: 's4',
      serverEntry: { server: { name: 'Four' }, channels: [{ id: 'c4' }], unread_counts: { c4: 2 } },
    });
    expect(state.servers.at(-1)?.name).toBe('Four');
    expect(state.serverUnreadTotals.s4).toBe(2);
    expect(state._loadedServers.has('s4')).toBe(true);
  });

  it('SERVER_MEMBER_NICKNAME_UPDATE sets and clears the own nickname and the member entry', () => {
    state.serverMembers = [{ id: ME, userId: ME, name: 'me' } as never];
    run('SERVER_MEMBER_NICKNAME_UPDATE', { serverId: 's2', userId: ME, nickname: 'Nick' });
    expect(state.myMemberData.s2).toEqual({ nickname: 'Nick' });
    expect(state.serverMembers[0]?.nickname).toBe('Nick');
    run('SERVER_MEMBER_NICKNAME_UPDATE', { serverId: 's2', userId: ME, nickname: '' });
    expect(state.myMemberData.s2).toEqual({});
    expect(state.serverMembers[0]?.nickname).toBe('');
  });
});

describe('own changes and their echoes', () => {
  beforeEach(() => {
    state.servers = [server('s1'), server('s2'), server('s3')];
    state.currentServer = state.servers[1] as Server;
  });

  it.each(['echo first', 'answer first'])(
    'updateServer: %s ends with the change applied once',
    async (order) => {
      const pending = serverActions.updateServer('s2', { name: 'Mine' });
      await settle();
      const { body } = lastSent();
      expect(body).toMatchObject({ server_id: 's2', name: 'Mine' });
      expect(body.nonce).toMatch(/^\d+_[0-9a-z]{9}$/);
      const echo = { id: 's2', name: 'Echoed', nonce: body.nonce };
      if (order === 'echo first') run('SERVER_UPDATE', echo);
      lastSent().answer(200, { success: true });
      expect(await pending).toEqual({ success: true });
      if (order === 'answer first') run('SERVER_UPDATE', echo);
      expect(state.servers[1]?.name).toBe('Mine');
      expect(serverPendingNonces.has(body.nonce as string)).toBe(false);
      // The nonce is used up: a second event with it is applied.
      run('SERVER_UPDATE', echo);
      expect(state.servers[1]?.name).toBe('Echoed');
    },
  );

  it.each(['echo first', 'answer first'])(
    'deleteServer: %s, and no later update brings the server back',
    async (order) => {
      const pending = serverActions.deleteServer('s2');
      expect(state.servers.map((s) => s.id)).toEqual(['s1', 's3']);
      expect(state.currentServer).toBeNull();
      expect(navigations).toEqual(['/app']);
      await settle();
      const { body } = lastSent();
      expect(body).toMatchObject({ server_id: 's2' });
      const echo = { id: 's2', nonce: body.nonce };
      if (order === 'echo first') run('SERVER_DELETE', echo);
      run('SERVER_UPDATE', { id: 's2', name: 'Late', nonce: 'someone-else' });
      lastSent().answer(200, { success: true });
      expect(await pending).toEqual({ success: true });
      if (order === 'answer first') run('SERVER_DELETE', echo);
      run('SERVER_UPDATE', { id: 's2', name: 'Later' });
      run('SERVER_READY', { serverId: 's2', serverEntry: { server: { name: 'Back' } } });
      run('SERVER_DELETE', echo);
      expect(state.servers.map((s) => s.id)).toEqual(['s1', 's3']);
      expect(serverPendingNonces.has(body.nonce as string)).toBe(false);
    },
  );

  it.each([
    [
      'a failure status',
      403,
      { success: false, message: 'Only the owner can delete this server' },
      'Only the owner can delete this server',
    ],
    ['an answer without success', 200, { error: 'Nope' }, 'Nope'],
  ])(
    'a failed deleteServer (%s) puts the server back at its index and current again',
    async (_name, status, answer, text) => {
      const pending = serverActions.deleteServer('s2');
      await settle();
      const { nonce } = lastSent().body;
      lastSent().answer(status, answer);
      expect(await pending).toEqual({ success: false, error: text });
      expect(state.servers.map((s) => s.id)).toEqual(['s1', 's2', 's3']);
      expect(state.currentServer?.id).toBe('s2');
      expect(state.error).toBe(text);
      expect(serverPendingNonces.has(nonce as string)).toBe(false);
      run('SERVER_UPDATE', { id: 's2', name: 'Still here' });
      expect(state.servers[1]?.name).toBe('Still here');
    },
  );

  it('createServer without a hydration entry appends an owned server, makes it current and seeds the owner', async () => {
    const pending = serverActions.createServer({ name: 'Made' });
    await settle();
    expect(lastSent().body).toEqual({ name: 'Made', description: '', type: 'public', icon: null });
    lastSent().answer(200, { success: true, server_id: 's9', invite_code: 'abc' });
    const result = await pending;
    expect(result).toMatchObject({ success: true, serverId: 's9' });
    expect(state.currentServer).toMatchObject({
      id: 's9',
      ownerId: ME,
      members: [ME],
      inviteCode: 'abc',
      banned_users: [],
    });
    expect(permissionState.permissionSeeds.s9?.ownerId).toBe(ME);
  });

  it('createServer with a hydration entry hydrates it; a missing id fails', async () => {
    let pending = serverActions.createServer({ name: 'Made' });
    await settle();
    lastSent().answer(200, {
      success: true,
      server_id: 's9',
      server_ready: { server: { name: 'Made' }, channels: [{ id: 'c1' }] },
    });
    await pending;
    expect(state.currentServer?.id).toBe('s9');
    expect(state.channels.map((c) => c.id)).toEqual(['c1']);
    pending = serverActions.createServer({ name: 'Again' });
    await settle();
    lastSent().answer(200, { success: true });
    expect(await pending).toEqual({ success: false, error: 'Server ID not returned from backend' });
  });

  it('joinServerByInvite by code without an entry or id answers success and leaves the store', async () => {
    const before = state.servers;
    const pending = serverActions.joinServerByInvite('CODE');
    await settle();
    expect(lastSent().body).toEqual({ invite_code: 'CODE', join_type: 'invite_code' });
    lastSent().answer(200, { success: true });
    expect(await pending).toEqual({ success: true, data: { success: true } });
    expect(state.servers).toBe(before);
    expect(sent).toHaveLength(1);
  });

  it('leaving the current server goes home and leaves currentServer to the next page', async () => {
    const pending = serverActions.leaveServer('s2');
    await settle();
    lastSent().answer(200, { success: true });
    expect(await pending).toEqual({ success: true, message: 'Successfully left the server' });
    expect(state.servers.map((s) => s.id)).toEqual(['s1', 's3']);
    expect(navigations).toEqual(['/app']);
    expect(state.currentServer?.id).toBe('s2');
  });
});

describe('member events and single-server hydration', () => {
  beforeEach(() => {
    state.servers = [server('s1'), server('s2')];
    state.currentServer = state.servers[0] as Server;
  });

  it.each([
    [
      'a set avatar',
      'https://img.test/a.png',
      { avatarUrl: 'https://img.test/a.png' },
      { avatarUrl: 'https://img.test/a.png', serverAvatar: 'https://img.test/a.png' },
    ],
    [
      'a cleared avatar',
      '',
      { avatarUrl: null },
      { avatarUrl: 'https://img.test/own.png', serverAvatar: '' },
    ],
  ])('SERVER_MEMBER_AVATAR_UPDATE with %s', (_name, avatarUrl, own, member) => {
    state.serverMembers = [
      { id: ME, userId: ME, name: 'me', avatarUrl: 'https://img.test/own.png' } as never,
    ];
    const rewritten: unknown[] = [];
    stores({
      messages: {
        updateSenderFields: (serverId, userId, fields) =>
          rewritten.push([serverId, userId, fields({})]),
      },
    });
    run('SERVER_MEMBER_AVATAR_UPDATE', { serverId: 's1', userId: ME, avatarUrl });
    expect(state.myMemberData.s1).toEqual(own);
    expect(state.serverMembers[0]).toMatchObject(member);
    expect(rewritten).toEqual(avatarUrl ? [['s1', ME, { senderAvatar: avatarUrl }]] : []);
  });

  it.each([
    ['in no call: moved, told and joined', null, ['leave', 'join c2'], ['/servers/s1/channels/c2']],
    ['already in the target call: left alone', { callId: 'k2', channelId: 'c9' }, [], []],
  ])(
    'SERVER_MEMBER_MOVE of the user %s; both channels are touched',
    (_name, call, calls, paths) => {
      vi.useFakeTimers({ now: 5000 });
      try {
        state.serverChannels = {
          s1: [
            { id: 'c1', serverId: 's1', type: 'voice' } as never,
            { id: 'c2', serverId: 's1', type: 'voice' } as never,
          ],
        };
        const seen: string[] = [];
        stores({
          calls: {
            currentCall: () => call,
            leaveCall: () => seen.push('leave'),
            joinChannelCall: (channel) => seen.push(`join ${channel.id}`),
          },
        });
        run('SERVER_MEMBER_MOVE', {
          userId: ME,
          serverId: 's1',
          fromChannelId: 'c1',
          toChannelId: 'c2',
          toCallId: 'k2',
          toChannelName: 'Lounge',
        });
        expect(seen).toEqual(calls);
        expect(navigations).toEqual(paths);
        expect(state.serverChannels.s1?.map((c) => c._lastUpdate)).toEqual([5000, 5000]);
      } finally {
        vi.useRealTimers();
      }
    },
  );

  it('SERVER_READY merges one server and its positive counts over the others', () => {
    state.unreadCounts = { other: 1, c1: 7 };
    state.serverUnreadTotals = { s9: 1 };
    run('SERVER_READY', {
      serverId: 's1',
      serverEntry: {
        server: { name: 'New name' },
        channels: [{ id: 'c1' }],
        unread_counts: { c1: 0, c2: 5 },
        my_member: { serverTag: 'TAG' },
      },
    });
    expect(state.servers.map((s) => s.name)).toEqual(['New name', 'Server s2']);
    expect(state.servers[0]?.ownerId).toBe(ME);
    expect(state.unreadCounts).toEqual({ other: 1, c1: 7, c2: 5 });
    expect(state.serverUnreadTotals).toEqual({ s9: 1, s1: 5 });
    expect(state.myMemberData.s1).toEqual({ serverTag: 'TAG' });
    expect(state.channels.map((c) => c.id)).toEqual(['c1']);
    run('SERVER_READY', { serverId: 's3' });
    expect(state.servers).toHaveLength(2);
  });

  it.each([
    ['a failure', 500, { message: 'Boom' }, 'Boom'],
    ['success', 200, { success: true }, null],
  ])('updateServer with %s', async (_name, status, answer, error) => {
    const pending = serverActions.updateServer('s1', { name: 'X' });
    expect(state.isLoading).toBe(true);
    await settle();
    const { nonce } = lastSent().body;
    lastSent().answer(status, answer);
    const result = await pending;
    expect(result.success).toBe(error === null);
    expect(state.error).toBe(error);
    expect(state.isLoading).toBe(false);
    expect(state.currentServer?.name).toBe(error === null ? 'X' : 'Server s1');
    if (error !== null) expect(serverPendingNonces.has(nonce as string)).toBe(false);
  });
});

describe('a deletion in flight', () => {
  it('is not undone by a SESSION_READY taken before it, and its echo is applied again', async () => {
    state.servers = [server('s1'), server('s2')];
    const pending = serverActions.deleteServer('s2');
    await settle();
    const { nonce } = lastSent().body;
    ready({ servers: { s1: { server: {} }, s2: { server: {} } } });
    expect(state.servers.map((s) => s.id)).toEqual(['s1']);
    lastSent().answer(200, { success: true });
    await pending;
    state.servers = [...state.servers, server('s2')];
    run('SERVER_DELETE', { id: 's2', nonce });
    expect(state.servers.map((s) => s.id)).toEqual(['s1']);
    expect(serverPendingNonces.has(nonce as string)).toBe(false);
  });
});
