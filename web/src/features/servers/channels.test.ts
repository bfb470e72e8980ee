import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Channel } from '../../lib/records/types';
import { permissionState, seedOf, setPermissionSeeds } from '../permissions/permissionStore';
import { serverStoreState as state } from './state';
import {
  categoryActions,
  channelActions,
  channelPendingNonces,
  dedupeChannels,
} from './channelActions';
import { channelProc } from './channelProc';
import { channel, ctx, ME, resetAll, sent, settle, tearDown, withCurrentServer } from './testKit';
import { routed } from '../../realtime/testing/routed';

beforeEach(resetAll);
afterEach(tearDown);

const run = (event: keyof typeof channelProc, payload: unknown) =>
  routed(channelProc, event, payload, ctx());

const ids = (list: readonly { id: string }[] | undefined) => (list ?? []).map((c) => c.id);

function allThreeLists(): string[][] {
  return [ids(state.serverChannels.s1), ids(state.channels), ids(state.servers[0]?.channels)];
}

describe('fetched channel rows', () => {
  it.each([
    [
      'an unnamed first row gives way to a named later row, in the first place',
      [channel('a', { name: '' }), channel('b'), channel('a', { name: 'general' })],
      ['general', 'channel-b'],
    ],
    [
      'of two named rows the later updatedAt wins',
      [
        channel('a', { name: 'old', updatedAt: '2026-01-01T00:00:00Z' }),
        channel('a', { name: 'new', updatedAt: '2026-02-01T00:00:00Z' }),
      ],
      ['new'],
    ],
    [
      'equal time stamps keep the first',
      [
        channel('a', { name: 'first', updatedAt: '2026-01-01T00:00:00Z' }),
        channel('a', { name: 'second', updatedAt: '2026-01-01T00:00:00Z' }),
      ],
      ['first'],
    ],
    [
      'rows without an id are skipped; an unparsable time counts as 0',
      [
        channel('', { name: 'ghost' }),
        channel('a', { name: 'kept', updatedAt: 'soon' }),
        channel('a', { name: 'other', updatedAt: 'later' }),
      ],
      ['kept'],
    ],
  ] as [string, Channel[], string[]][])('%s', (_case, rows, names) => {
    expect(dedupeChannels(rows).map((c) => c.name)).toEqual(names);
  });
});

describe('fetchChannels', () => {
  it('shares a fetch in flight and stores the deduplicated list', async () => {
    withCurrentServer([]);
    const first = channelActions.fetchChannels('s1');
    const second = channelActions.fetchChannels('s1', true);
    await settle();
    expect(sent).toHaveLength(1);
    expect(sent[0]?.path).toBe('/servers/s1/channels');
    expect(state._fetchingChannels.has('s1')).toBe(true);
    sent[0]?.answer(200, { channels: [channel('a'), channel('a', { name: '' })] });
    expect(ids(await first)).toEqual(['a']);
    expect(ids(await second)).toEqual(['a']);
    expect(ids(state.channels)).toEqual(['a']);
    expect(state._fetchingChannels.has('s1')).toBe(false);
  });

  it('answers a loaded server with channels without a request, even when forced', async () => {
    withCurrentServer([channel('a')]);
    state._loadedServers = new Set(['s1']);
    expect(ids(await channelActions.fetchChannels('s1', true))).toEqual(['a']);
    expect(sent).toHaveLength(0);
  });

  it('throws a failure to the caller and keeps it in error', async () => {
    withCurrentServer([]);
    const fetching = channelActions.fetchChannels('s1');
    await settle();
    sent[0]?.answer(403, { success: false, message: 'No access' });
    await expect(fetching).rejects.toThrow();
    expect(state.error).toBe('No access');
  });
});

describe('own channel creation: answer and echo in either order', () => {
  const real = () => ({ ...channel('c-real', { name: 'news' }) });

  it.each(['answer first', 'echo first'])('%s leaves one channel in all three lists', async (order) => {
    withCurrentServer([channel('a')]);
    const creating = channelActions.createChannel({ name: 'news', type: 'text', serverId: 's1' });
    await settle();
    const nonce = String(sent[0]?.body.nonce);
    expect(allThreeLists()[0]).toEqual(['a', nonce]);
    expect(state.isCreatingChannel).toBe(true);
    if (order === 'echo first') run('CHANNEL_CREATE', { ...real(), nonce });
    sent[0]?.answer(200, { success: true, channel: real() });
    const result = await creating;
    if (order === 'answer first') run('CHANNEL_CREATE', { ...real(), nonce });
    expect(result).toMatchObject({ success: true, channelId: 'c-real' });
    expect(allThreeLists()).toEqual([
      ['a', 'c-real'],
      ['a', 'c-real'],
      ['a', 'c-real'],
    ]);
    expect(channelPendingNonces.has(nonce)).toBe(false);
    expect(state.isCreatingChannel).toBe(false);
  });

  it('a refused creation removes the local record and its nonce', async () => {
    withCurrentServer([channel('a')]);
    const creating = channelActions.createChannel({ name: 'x', type: 'text', serverId: 's1' });
    await settle();
    const nonce = String(sent[0]?.body.nonce);
    sent[0]?.answer(200, { success: false, message: 'Name taken' });
    expect(await creating).toEqual({ success: false, error: 'Name taken' });
    expect(allThreeLists()[0]).toEqual(['a']);
    expect(channelPendingNonces.has(nonce)).toBe(false);
    expect(state.isCreatingChannel).toBe(false);
  });

  it('refuses without the required fields', async () => {
    expect(await channelActions.createChannel({ name: '', type: 'text', serverId: 's1' })).toEqual({
      success: false,
      error: 'Missing required channel fields',
    });
    expect(sent).toHaveLength(0);
  });
});

describe('update and delete undo exactly on failure', () => {
  it('a failed update restores the channel and the current channel', async () => {
    const general = channel('a', { name: 'general' });
    withCurrentServer([general, channel('b')]);
    state.currentChannel = general;
    const updating = channelActions.updateChannel('a', { name: 'renamed', slowModeSeconds: 5 });
    expect(state.currentChannel?.name).toBe('renamed');
    await settle();
    expect(sent[0]?.body).toMatchObject({ serverId: 's1', channelId: 'a', name: 'renamed' });
    sent[0]?.answer(500, { success: false, message: 'Broken' });
    expect(await updating).toEqual({ success: false, error: 'Broken' });
    expect(state.channels.map((c) => c.name)).toEqual(['general', 'channel-b']);
    expect(state.currentChannel?.name).toBe('general');
  });

  it('a failed deletion re-adds the channel at the end; its echo after success removes nothing more', async () => {
    withCurrentServer([channel('a'), channel('b')]);
    state.currentChannel = state.channels[0] as Channel;
    localStorage.setItem('currentChannelId', 'a');
    const deleting = channelActions.deleteChannel('a');
    expect(state.currentChannel).toBeNull();
    expect(localStorage.getItem('currentChannelId')).toBeNull();
    await settle();
    sent[0]?.answer(500, {});
    expect((await deleting).success).toBe(false);
    expect(ids(state.channels)).toEqual(['b', 'a']);

    const again = channelActions.deleteChannel('b');
    await settle();
    sent[1]?.answer(200, { success: true });
    expect(await again).toEqual({ success: true });
    run('CHANNEL_DELETE', { id: 'b', serverId: 's1' });
    expect(ids(state.channels)).toEqual(['a']);
  });

  it('both need a signed-in user and a current server', async () => {
    expect(await channelActions.deleteChannel('a')).toEqual({
      success: false,
      error: 'No server selected',
    });
  });
});

describe('setCurrentChannel', () => {
  it.each([
    ['text', 1],
    ['voice', 0],
  ] as const)('a %s channel sends %i read marks', async (type, marks) => {
    withCurrentServer([channel('a', { type })]);
    state.unreadCounts = { a: 3 };
    channelActions.setCurrentChannel(state.channels[0] as Channel);
    await settle();
    expect(sent).toHaveLength(marks);
    expect(localStorage.getItem('currentChannelId')).toBe('a');
  });

  it('looks an id up in the current list and ignores an unknown one', () => {
    withCurrentServer([channel('a', { type: 'voice' })]);
    channelActions.setCurrentChannel('zz');
    expect(state.currentChannel).toBeNull();
    channelActions.setCurrentChannel('a');
    expect(state.currentChannel?.id).toBe('a');
  });
});

describe('channelProc', () => {
  it('CHANNEL_CREATE of another user merges the overwrites into the seed; CHANNEL_DELETE removes them', () => {
    withCurrentServer([]);
    setPermissionSeeds({
      s1: { ownerId: ME, additionalAdmins: [], roles: [], myRoleIds: [], channelOverwrites: {} },
    });
    const overwrite = { targetId: 'r1', type: 'role', allow: '1024', deny: '0' };
    run('CHANNEL_CREATE', { ...channel('n'), permission_overrides: [overwrite] });
    expect(ids(state.channels)).toEqual(['n']);
    expect(seedOf('s1')?.channelOverwrites.n).toHaveLength(1);
    run('CHANNEL_DELETE', { channelId: 'n', serverId: 's1' });
    expect(state.channels).toEqual([]);
    expect(Object.hasOwn(permissionState.permissionSeeds.s1?.channelOverwrites ?? {}, 'n')).toBe(false);
  });

  it('CHANNEL_UPDATE and CHANNEL_REORDER merge over the known channel', () => {
    withCurrentServer([channel('a', { topic: 'kept' })]);
    run('CHANNEL_UPDATE', { id: 'a', serverId: 's1', name: 'renamed' });
    run('CHANNEL_REORDER', { id: 'a', serverId: 's1', categoryId: 'k2', position: 4 });
    expect(state.channels[0]).toMatchObject({
      name: 'renamed',
      topic: 'kept',
      categoryId: 'k2',
      position: 4,
    });
  });

  it('CATEGORY_DELETE leaves its channels under "uncategorized"', () => {
    withCurrentServer([channel('a', { categoryId: 'k1' }), channel('b', { categoryId: 'k2' })]);
    categoryActions.setServerCategories('s1', [
      { id: 'k1', serverId: 's1', name: 'One' },
      { id: 'k2', serverId: 's1', name: 'Two' },
    ]);
    run('CATEGORY_DELETE', { serverId: 's1', id: 'k1' });
    expect(ids(state.serverCategories.s1)).toEqual(['k2']);
    expect(state.channels.map((c) => c.categoryId)).toEqual(['uncategorized', 'k2']);
  });

  it('CATEGORY_REORDER changes only known categories and sorts by position', () => {
    categoryActions.setServerCategories('s1', [
      { id: 'k1', serverId: 's1', name: 'One', position: 0 },
      { id: 'k2', serverId: 's1', name: 'Two', position: 1 },
    ]);
    run('CATEGORY_REORDER', {
      serverId: 's1',
      categoryOrders: [
        { categoryId: 'k1', position: 5 },
        { categoryId: 'ghost', position: 0 },
      ],
    });
    expect(state.serverCategories.s1?.map((c) => [c.id, c.position])).toEqual([
      ['k2', 1],
      ['k1', 5],
    ]);
  });

  it('CATEGORY_CREATE adds once, in position order, with an empty channel list', () => {
    categoryActions.setServerCategories('s1', [{ id: 'k2', serverId: 's1', name: 'B', position: 2 }]);
    run('CATEGORY_CREATE', { serverId: 's1', id: 'k1', name: 'A', position: 1 });
    run('CATEGORY_CREATE', { serverId: 's1', id: 'k1', name: 'A again', position: 1 });
    expect(state.serverCategories.s1?.map((c) => [c.id, c.name, c.channels])).toEqual([
      ['k1', 'A', []],
      ['k2', 'B', undefined],
    ]);
  });
});
