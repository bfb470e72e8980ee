import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Channel, ChannelCategory } from '../../lib/records/types';
import { routed } from '../../realtime/testing/routed';
import { categoryPendingNonces, serverStoreState as state } from '../servers';
import { channelProc } from '../servers/channelProc';
import { channel, ctx, resetAll, sent, settle, tearDown, withCurrentServer } from '../servers/testKit';
import { readCollapsed, toggled, writeCollapsed } from './collapse';
import { categoryDrop, channelDrop } from './dropPlan';
import { groupChannels, syntheticGroupId } from './grouping';
import { createCategory, deleteCategory, reorderCategories, updateCategory } from './layoutActions';
import { applyVoiceState, occupantsOf, resetVoiceOccupancy, voiceOccupancy } from './voiceOccupants';

beforeEach(() => {
  resetAll();
  resetVoiceOccupancy();
  localStorage.clear();
});
afterEach(tearDown);

const category = (id: string, position: number, name = id.toUpperCase()): ChannelCategory => ({
  id,
  serverId: 's1',
  name,
  position,
});
const names = (list: readonly { id: string }[]) => list.map((entry) => entry.id);
const categoriesOf = () => names(state.serverCategories.s1 ?? []);

describe('grouping', () => {
  it('puts channels under their categories by position and the rest under a synthetic last group', () => {
    const groups = groupChannels(
      's1',
      [
        channel('b2', { categoryId: 'b', position: 2 }),
        channel('b1', { categoryId: 'b', position: 1 }),
        channel('loose1', { categoryId: 'uncategorized', position: 1 }),
        channel('loose0', { categoryId: null }),
        channel('nulltext', { categoryId: 'null', position: 3 }),
        channel('tie', { categoryId: 'b', position: 1 }),
      ],
      [category('b', 1), category('a', 0)],
    );
    expect(groups.map((group) => [group.id, names(group.channels)])).toEqual([
      ['a', []],
      ['b', ['b1', 'tie', 'b2']],
      [syntheticGroupId('s1'), ['loose0', 'loose1', 'nulltext']],
    ]);
    expect(groups[2]).toMatchObject({ name: 'Uncategorized', position: 999999, synthetic: true });
  });

  it('keeps only the server\'s own channels when another server\'s slipped in, and has no empty synthetic group', () => {
    const groups = groupChannels('s1', [channel('x', { serverId: 's2' }), channel('a', { categoryId: 'k' })], [category('k', 0)]);
    expect(groups.map((group) => [group.id, names(group.channels)])).toEqual([['k', ['a']]]);
  });
});

describe('drop plans', () => {
  const groups = groupChannels(
    's1',
    [
      channel('a0', { categoryId: 'a', position: 0 }),
      channel('a1', { categoryId: 'a', position: 1 }),
      channel('b0', { categoryId: 'b', position: 4 }),
      channel('b1', { categoryId: 'b', position: 7 }),
      channel('loose', { position: 2 }),
    ],
    [category('a', 0), category('b', 1), category('c', 2)],
  );

  it.each([
    ['after the last of another category: its largest position + 1', 'a0', 'b1', 'after', { newCategoryId: 'b', newPosition: 8, sameCategory: false }],
    ['before the first of another category: that channel\'s position', 'a0', 'b0', 'before', { newCategoryId: 'b', newPosition: 4, sameCategory: false }],
    ['after a channel that is not the last: its position + 1', 'a1', 'b0', 'after', { newCategoryId: 'b', newPosition: 5, sameCategory: false }],
    ['within its own category', 'a1', 'a0', 'before', { newCategoryId: 'a', newPosition: 0, sameCategory: true }],
    ['into the synthetic group: no category id', 'a0', 'loose', 'before', { newCategoryId: null, newPosition: 2, sameCategory: false }],
  ] as const)('%s', (_, dragged, target, side, expected) => {
    expect(channelDrop(groups, dragged, target, side)).toEqual({ channelId: dragged, ...expected });
  });

  it('a drop on itself or on an unknown channel does nothing', () => {
    expect(channelDrop(groups, 'a0', 'a0', 'after')).toBeNull();
    expect(channelDrop(groups, 'a0', 'gone', 'after')).toBeNull();
  });

  it.each([
    ['A after C', 'a', 'c', 'after', [['b', 0], ['c', 1], ['a', 2]]],
    ['C before A', 'c', 'a', 'before', [['c', 0], ['a', 1], ['b', 2]]],
    ['A before C', 'a', 'c', 'before', [['b', 0], ['a', 1], ['c', 2]]],
  ] as const)('categories: %s, never sending the synthetic one', (_, dragged, target, side, expected) => {
    const orders = categoryDrop(groups, dragged, target, side);
    expect(orders?.map((order) => [order.categoryId, order.position])).toEqual(expected);
  });

  it('a category dropped on itself or on the synthetic group moves nothing', () => {
    expect(categoryDrop(groups, 'a', 'a', 'after')).toBeNull();
    expect(categoryDrop(groups, 'a', syntheticGroupId('s1'), 'after')).toBeNull();
  });
});

describe('collapse memory', () => {
  it('is kept per server, and a corrupt value opens every category', () => {
    writeCollapsed('s1', toggled({}, 'k1'));
    expect(readCollapsed('s1')).toEqual({ k1: true });
    expect(readCollapsed('s2')).toEqual({});
    expect(toggled(readCollapsed('s1'), 'k1')).toEqual({});
    localStorage.setItem('collapsed-categories-s1', '{not json');
    expect(readCollapsed('s1')).toEqual({});
    localStorage.setItem('collapsed-categories-s1', '["k1"]');
    expect(readCollapsed('s1')).toEqual({});
  });
});

describe('category changes', () => {
  beforeEach(() => {
    withCurrentServer([channel('c1', { categoryId: 'k1' }), channel('c2', { categoryId: 'k1' }), channel('c3')]);
    state.serverCategories = { s1: [category('k1', 0), category('k2', 1)] };
  });

  it('a refused create removes the local category, and its nonce no longer suppresses echoes', async () => {
    const result = createCategory('s1', { name: 'New' });
    await settle();
    const nonce = sent[0]!.body.nonce as string;
    expect(sent[0]!.path).toBe('/api/servers/s1/categories');
    expect(categoriesOf()).toContain(nonce);
    expect(categoryPendingNonces.has(nonce)).toBe(true);
    sent[0]!.answer(500, { success: false, message: 'Internal server error' });
    expect(await result).toEqual({ success: false, error: 'Internal server error' });
    expect(categoriesOf()).toEqual(['k1', 'k2']);
    expect(categoryPendingNonces.has(nonce)).toBe(false);
    // Another client's category with that nonce is an ordinary creation now.
    await routed(channelProc, 'CATEGORY_CREATE', { serverId: 's1', id: 'k9', name: 'Other', position: 5, nonce }, ctx());
    expect(categoriesOf()).toEqual(['k1', 'k2', 'k9']);
  });

  it('the echo replaces the local category; an answer without an echo does the same', async () => {
    const first = createCategory('s1', { name: 'Echoed' });
    await settle();
    const echoed = sent[0]!.body.nonce as string;
    await routed(channelProc, 'CATEGORY_CREATE', { serverId: 's1', id: 'k3', name: 'Echoed', position: 0, nonce: echoed }, ctx());
    sent[0]!.answer(201, { success: true, data: { category: { id: 'k3', serverId: 's1', name: 'Echoed', position: 0 } } });
    await first;
    // With the gateway down the answer alone brings the real id.
    const second = createCategory('s1', { name: 'Offline' });
    await settle();
    sent[1]!.answer(201, { success: true, data: { category: { id: 'k4', serverId: 's1', name: 'Offline', position: 0 } } });
    await second;
    expect(categoriesOf().sort()).toEqual(['k1', 'k2', 'k3', 'k4']);
    expect(categoryPendingNonces.has(sent[1]!.body.nonce as string)).toBe(false);
  });

  it('a refused edit puts the category back as it was', async () => {
    const result = updateCategory('s1', 'k1', { name: 'Renamed', emoji: '🎮' });
    expect(state.serverCategories.s1?.[0]).toMatchObject({ name: 'Renamed', emoji: '🎮' });
    await settle();
    sent[0]!.answer(403, { success: false, message: 'No' });
    await result;
    expect(state.serverCategories.s1?.[0]).toEqual(category('k1', 0));
  });

  it('a refused reorder restores the previous order', async () => {
    const result = reorderCategories('s1', [
      { categoryId: 'k2', position: 0 },
      { categoryId: 'k1', position: 1 },
    ]);
    expect(categoriesOf()).toEqual(['k2', 'k1']);
    await settle();
    expect(sent[0]!.body).toEqual({ categoryOrders: [{ categoryId: 'k2', position: 0 }, { categoryId: 'k1', position: 1 }] });
    sent[0]!.answer(500, { success: false, message: 'Down' });
    expect((await result).success).toBe(false);
    expect(categoriesOf()).toEqual(['k1', 'k2']);
  });

  it('a refused delete restores only the moved channels\' category and the category', async () => {
    const result = deleteCategory('s1', 'k1');
    await settle();
    expect(categoriesOf()).toEqual(['k2']);
    const categoryOf = (id: string) => state.serverChannels.s1?.find((entry: Channel) => entry.id === id)?.categoryId;
    expect(['c1', 'c2'].map(categoryOf)).toEqual(['uncategorized', 'uncategorized']);
    // Meanwhile c2 moves to k2 and c3 is renamed: neither is undone.
    await routed(channelProc, 'CHANNEL_REORDER', { id: 'c2', serverId: 's1', categoryId: 'k2', position: 0 }, ctx());
    await routed(channelProc, 'CHANNEL_UPDATE', { id: 'c3', serverId: 's1', name: 'renamed' }, ctx());
    sent[0]!.answer(500, { success: false, message: 'Down' });
    expect((await result).success).toBe(false);
    expect(categoriesOf()).toEqual(['k1', 'k2']);
    expect(['c1', 'c2', 'c3'].map(categoryOf)).toEqual(['k1', 'k2', undefined]);
    expect(state.channels.find((entry) => entry.id === 'c3')?.name).toBe('renamed');
    expect(state.channels.find((entry) => entry.id === 'c1')?.categoryId).toBe('k1');
  });
});

describe('voice occupants', () => {
  it('a user is in one channel of a server at a time, and leaves with _remove', () => {
    applyVoiceState({ userId: 'u1', serverId: 's1', channelId: 'v1', selfMute: true });
    applyVoiceState({ userId: 'u2', serverId: 's1', channelId: 'v1', serverMuted: true, selfDeaf: true });
    applyVoiceState({ userId: 'u1', serverId: 's1', channelId: 'v2', selfVideo: true });
    expect(Object.keys(voiceOccupancy.states.s1?.v1 ?? {})).toEqual(['u2']);
    expect(Object.keys(voiceOccupancy.states.s1?.v2 ?? {})).toEqual(['u1']);
    applyVoiceState({ userId: 'u2', serverId: 's1', channelId: 'v1', _remove: true });
    expect(voiceOccupancy.states.s1?.v1).toBeUndefined();
  });

  it('names come from the member nickname, then the state, then the id; missing flags are false', () => {
    applyVoiceState({ userId: 'u1', serverId: 's1', channelId: 'v1', nickname: 'Voice nick', serverMute: true });
    applyVoiceState({ userId: 'abcdef123', serverId: 's1', channelId: 'v1', avatarUrl: 'https://x.test/a.png' });
    applyVoiceState({ userId: 'u3', serverId: 's1', channelId: 'v1', userName: 'plain', selfStream: true });
    const rows = occupantsOf(voiceOccupancy.states.s1?.v1, [{ userId: 'u3', nickname: 'Member nick', serverAvatar: 'https://x.test/m.png' }]);
    expect(rows.map((row) => [row.username, row.avatarUrl, row.isMuted, row.serverMute, row.isScreenSharing])).toEqual([
      ['Voice nick', null, true, true, false],
      ['User abcdef', 'https://x.test/a.png', false, false, false],
      ['Member nick', 'https://x.test/m.png', false, false, true],
    ]);
  });
});
