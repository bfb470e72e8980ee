// Broken and hostile gateway events, run through the router into the real stores: nothing throws
// out, no store field turns undefined or NaN, Object.prototype stays clean, and a valid event
// after the bad ones still applies.
import { snapshot } from 'valtio';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { authState } from '../features/auth';
import { callState } from '../features/calls';
import { tokenFor } from '../features/auth/testKit';
import { ensureBuffer, messageState, type Message } from '../features/messages';
import { getBuffer } from '../features/messages/state';
import { setWindow } from '../features/messages/window';
import { serverStoreState } from '../features/servers';
import { EVENT_SCHEMAS, type SchemaEventName } from '../lib/records/eventSchemas';
import { compile } from '../lib/records/quickCheck';
import type { User } from '../lib/records/types';
import { silentAppPort } from '../lib/testing/silentApp';
import { eventRouter } from '../realtime/eventRouter';
import { compose } from './composition';
import * as signedIn from './signedInParts';

type Payload = Record<string, unknown>;

const PROTOTYPE_NAMES = ['__proto__', 'constructor', 'toString', 'hasOwnProperty', 'valueOf'];
const HUGE = 'x'.repeat(1_100_000);

function nested(depth: number): unknown {
  let value: unknown = 'bottom';
  for (let i = 0; i < depth; i++) value = { inner: value };
  return value;
}

const iso = '2026-03-01T10:00:00.000Z';

const READY = {
  servers: {
    s1: {
      server: { id: 's1', name: 'One', tags: ['games'] },
      channels: [
        { channel_id: 'c1', server_id: 's1', name: 'general', type: 'text', position: 0, category_id: 'k1' },
        { channel_id: 'c2', server_id: 's1', name: 'talk', type: 'voice', position: 1, category_id: 'k2' },
      ],
      categories: [
        { id: 'k1', serverId: 's1', name: 'Text', position: 0 },
        { id: 'k2', serverId: 's1', name: 'Voice', position: 1 },
      ],
      unread_counts: { c2: 1 },
    },
  },
  dm_unread_counts: { u2: 1 },
};

const LIST_DATA = {
  serverId: 's1',
  items: [
    { type: 'group', id: '__online__', name: 'Online', count: 1 },
    { type: 'member', id: 'u2', name: 'Bo', isOnline: true, isBot: false, roles: [] },
    { type: 'group', id: '__offline__', name: 'Offline', count: 1 },
    { type: 'member', id: 'u3', name: 'Cy', isOnline: false, isBot: false, roles: [] },
  ],
  totalItems: 4,
  groups: [
    { id: '__online__', count: 1 },
    { id: '__offline__', count: 1 },
  ],
  memberCount: 2,
  onlineCount: 1,
};

const at = { channelId: 'c1' };

const DM_CALL = {
  callId: 'call1',
  callType: 'dm',
  status: 'ringing',
  initiatorId: 'u2',
  initiatorName: 'Bo',
  dmRecipientId: 'u1',
  serverId: null,
  createdAt: iso,
  ringing: ['u1'],
  participants: [{ userId: 'u2', name: 'Bo', selfMute: false }],
  context: JSON.stringify({ recipientId: 'u1', recipientName: 'Al' }),
  config: { isVideo: false, maxParticipants: 2 },
};
const callParticipants = { callId: 'call1', userId: 'u2', participants: [{ userId: 'u2', name: 'Bo' }] };
const member = { serverId: 's1', userId: 'u2' };

/** One valid event of every name that has a schema. */
const VALID: Record<SchemaEventName, Payload> = {
  MESSAGE_CREATE: {
    id: 'm2',
    ...at,
    serverId: 's1',
    senderId: 'u2',
    content: 'hello',
    createdAt: iso,
    author: { displayName: 'Bo', username: 'bo' },
  },
  MESSAGE_UPDATE: { id: 'm1', ...at, content: 'edited' },
  MESSAGE_DELETE: { id: 'm-gone', ...at },
  MESSAGE_DELETE_BULK: { ...at, messageIds: ['m-gone'] },
  MESSAGE_ACK: { userId: 'u1', ...at, messageId: 'm1', serverId: 's1' },
  MESSAGE_EMBEDS_UPDATE: { messageId: 'm1', ...at, embeds: [{ title: 'a page' }] },
  MESSAGE_REACTION_ADD: { messageId: 'm1', ...at, reactionType: '👍', userId: 'u2', displayName: 'Bo' },
  MESSAGE_REACTION_REMOVE: { messageId: 'm1', ...at, reactionType: '👍', userId: 'u2' },
  MESSAGE_REACTION_REMOVE_ALL: { messageId: 'm1', ...at },
  MESSAGE_REACTION_REMOVE_EMOJI: { messageId: 'm1', ...at, reactionType: '👍' },
  SESSION_FULL_SYNC: {},
  CHANNEL_CREATE: { id: 'c3', serverId: 's1', name: 'new', type: 'text', position: 3 },
  CHANNEL_UPDATE: { id: 'c1', serverId: 's1', name: 'general-2' },
  CHANNEL_DELETE: { id: 'c3', serverId: 's1' },
  CHANNEL_REORDER: { id: 'c1', serverId: 's1', position: 0 },
  CHANNEL_PINS_UPDATE: { ...at },
  CHANNEL_MEMBER_MOVE: { ...member, fromChannelId: 'c2', toChannelId: 'c1' },
  CATEGORY_CREATE: { id: 'k3', serverId: 's1', name: 'More', position: 2 },
  CATEGORY_UPDATE: { id: 'k1', serverId: 's1', name: 'Words' },
  CATEGORY_DELETE: { id: 'k3', serverId: 's1' },
  CATEGORY_REORDER: {
    serverId: 's1',
    categoryOrders: [
      { categoryId: 'k1', position: 1 },
      { categoryId: 'k2', position: 0 },
    ],
  },
  SERVER_READY: {
    serverId: 's2',
    serverEntry: {
      server: { id: 's2', name: 'Two' },
      channels: [{ channel_id: 'd1', server_id: 's2', name: 'lobby', type: 'text' }],
      categories: [],
    },
  },
  SERVER_CREATE: {},
  SERVER_UPDATE: { serverId: 's1', name: 'One!', tags: ['games', 'chat'] },
  SERVER_DELETE: { serverId: 's9' },
  SERVER_INVITE_CREATE: { serverId: 's1', code: 'abc' },
  SERVER_MEMBER_ADD: { ...member },
  SERVER_MEMBER_REMOVE: { ...member },
  SERVER_MEMBER_UPDATE: { ...member },
  SERVER_MEMBER_NICKNAME_UPDATE: { ...member, nickname: 'Bobby' },
  SERVER_MEMBER_SERVER_TAG_UPDATE: { ...member, serverTag: 'TAG', serverTagColor: '#fff' },
  SERVER_MEMBER_AVATAR_UPDATE: { ...member, avatarUrl: 'https://example.test/a.png' },
  SERVER_MEMBER_KICK: { serverId: 's9', userId: 'u2' },
  SERVER_MEMBER_BAN: { serverId: 's9', userId: 'u2' },
  SERVER_MEMBER_MOVE: { ...member, fromChannelId: 'c2', toChannelId: 'c1' },
  SERVER_TAG_DEFINITION_CREATE: { serverId: 's1', tagId: 't1', name: 'TAG' },
  SERVER_TAG_DEFINITION_UPDATE: { serverId: 's1', tagId: 't1', name: 'TAG2', color: '#000' },
  SERVER_TAG_DEFINITION_DELETE: { serverId: 's1', tagId: 't1' },
  SCREENING_APPROVED: { ...member },
  PERMISSION_UPDATE: { serverId: 's1', myRoleIds: ['r1'] },
  SESSION_READY: READY,
  UNREAD_COUNT_UPDATE: { channelId: 'c2', serverId: 's1', contentType: 'channel' },
  UNREAD_COUNT_BATCH: { updates: [{ channelId: 'c2', serverId: 's1', contentType: 'channel' }] },
  SERVER_MEMBERS_CHUNK: { serverId: 's1', members: [{ userId: 'u2', name: 'Bo' }], total: 2 },
  MEMBER_LIST_DATA: LIST_DATA,
  MEMBER_LIST_UPDATE: { serverId: 's1', type: 'update', member: { id: 'u2', statusText: 'busy' } },
  PRESENCE_UPDATE: { userId: 'u3', isOnline: true, serverId: 's1' },
  TYPING_START: { channelId: 'c1', userId: 'u2', userName: 'bo', displayName: 'Bo', userAvatar: null },
  TYPING_STOP: { channelId: 'c1', userId: 'u2' },
  DM_TYPING_START: { userId: 'u2', userName: 'bo', displayName: 'Bo', userAvatar: null },
  DM_TYPING_STOP: { userId: 'u2' },
  SESSION_REVOKED: { sessionId: 'another-session' },
  FRIEND_REQUEST_CREATE: { id: 'r1', senderId: 'u2', receiverId: 'u1', message: 'hi', sender: { name: 'Bo', username: 'bo' } },
  FRIEND_REQUEST_ACCEPT: { id: 'r1', senderId: 'u2', receiverId: 'u1' },
  FRIEND_REQUEST_DECLINE: { id: 'r2', senderId: 'u1', receiverId: 'u3' },
  FRIEND_ADD: { id: 'f1', userId: 'u1', friendId: 'u2', status: 'friends', details: { name: 'Bo', username: 'bo' } },
  FRIEND_REMOVE: { id: 'f1', userId: 'u1', friendId: 'u2', status: 'friends' },
  DM_CONVERSATION_DELETE: { otherUserId: 'u3' },
  USER_UPDATE: { id: 'u2', name: 'Bo' },
  USER_NOTE_UPDATE: { id: 'u2', note: 'plays chess' },
  THREAD_CREATE: { id: 'th1', ...at },
  THREAD_UPDATE: { id: 'th1', ...at },
  THREAD_DELETE: { id: 'th1', ...at },
  THREAD_REPLY_CREATE: { id: 'tr1', threadId: 'th1' },
  THREAD_REPLY_UPDATE: { id: 'tr1', threadId: 'th1' },
  THREAD_REPLY_DELETE: { id: 'tr1', threadId: 'th1' },
  CALL_STARTED: { callId: 'call1' },
  CALL_ENDED: { callId: 'call1' },
  CALL_PARTICIPANT_JOIN: { callId: 'call1', userId: 'u2' },
  CALL_PARTICIPANT_LEAVE: { callId: 'call1', userId: 'u2' },
  CALL_PARTICIPANT_UPDATE: { callId: 'call1', userId: 'u2' },
  CALL_ANSWERED: { callId: 'call1' },
  CALL_IGNORED: { callId: 'call1' },
  CALL_USER_JOIN: callParticipants,
  CALL_USER_LEAVE: callParticipants,
  CALL_STATUS_UPDATE: callParticipants,
  CALL_CHANNEL_END: { callId: 'v1', serverId: 's1', channelId: 'c2' },
  CALL_END: { callId: 'call1', callType: 'dm', initiatorId: 'u2', dmRecipientId: 'u1', reason: 'ended' },
  CALL_CREATE: DM_CALL,
  CALL_UPDATE: { callId: 'call1', status: 'active', ringing: [], participants: { u2: { name: 'Bo' } }, createdAt: 1_772_359_200_000 },
  CALL_DELETE: { id: 'call1', callType: 'dm', initiatorId: 'u2', dmRecipientId: 'u1' },
  CALL_SYNC: { calls: [DM_CALL, { id: 'no-call-id' }] },
  VOICE_SERVER_UPDATE: { callId: 'c2', token: 'media-token', endpoint: 'wss://media.test', connectionId: 'k1' },
  VOICE_STATE_UPDATE: {
    userId: 'u2',
    serverId: 's1',
    channelId: 'c2',
    selfMute: true,
    selfDeaf: false,
    selfVideo: false,
    selfStream: false,
    serverMute: false,
    serverDeaf: false,
    avatarUrl: null,
  },
  VOICE_CHANNEL_MOVE: {
    serverId: 's1',
    fromChannelId: 'c2',
    toChannelId: 'c3',
    toCallId: 'c3',
    toChannelName: 'Stage',
    serverMute: false,
    serverDeaf: false,
  },
  SOCKET_RECONNECTED: {},
  APP_UPDATE_STARTED: { platform: 'web', message: 'updating' },
  APP_UPDATE_STOPPED: { platform: 'web' },
  APP_UPDATE_COMPLETED: { platform: 'web' },
};

/** Every bad form of one field: null, wrong types, huge, deep, prototype names, non-finite, gone. */
function badValues(value: unknown): unknown[] {
  const forms: unknown[] = [null, HUGE, nested(3_000), Infinity, -Infinity, NaN, { valueOf: () => 1 }];
  forms.push(typeof value === 'string' ? 7 : 'text', typeof value === 'boolean' ? 'true' : false);
  forms.push(Array.from({ length: 60_000 }, () => 'item'), [null]);
  if (typeof value === 'string') forms.push(...PROTOTYPE_NAMES);
  return forms;
}

function* variants(valid: Payload): Generator<[string, unknown]> {
  yield ['null payload', null];
  yield ['a list', [valid]];
  yield ['a text', 'SESSION'];
  yield ['too deep', { ...valid, extra: nested(10_000) }];
  // A key spelled "__proto__" arrives as an own key, as JSON.parse makes it.
  yield ['own __proto__ key', { ...JSON.parse('{"__proto__": {"polluted": true}}'), ...valid }];
  for (const [key, value] of Object.entries(valid)) {
    const { [key]: _gone, ...without } = valid;
    yield [`${key} missing`, without];
    for (const bad of badValues(value)) yield [`${key} = ${shown(bad)}`, { ...valid, [key]: bad }];
    if (Array.isArray(value)) yield [`${key} with a null item`, { ...valid, [key]: [...value, null] }];
  }
}

function shown(value: unknown): string {
  if (typeof value === 'string') return value.length > 20 ? `text of ${value.length}` : JSON.stringify(value);
  if (Array.isArray(value)) return `list of ${value.length}`;
  return typeof value === 'object' && value !== null ? 'object' : String(value);
}

/** Where a store holds undefined in a list or a field, or a number that is not finite. */
function corruption(value: unknown, path: string, found: string[], depth = 0): void {
  if (depth > 40) return;
  if (typeof value === 'number' && !Number.isFinite(value)) found.push(`${path} = ${value}`);
  if (typeof value === 'function') found.push(`${path} is a function`);
  if (value instanceof Map) {
    for (const [key, inner] of value) corruption(inner, `${path}.get(${String(key)})`, found, depth + 1);
    return;
  }
  if (value instanceof Set || typeof value !== 'object' || value === null) return;
  if (Array.isArray(value)) {
    value.forEach((inner, index) => {
      if (inner === undefined || inner === null) found.push(`${path}[${index}] = ${inner}`);
      corruption(inner, `${path}[${index}]`, found, depth + 1);
    });
    return;
  }
  for (const [key, inner] of Object.entries(value)) {
    if (key === 'undefined') found.push(`${path} has the key "undefined"`);
    corruption(inner, `${path}.${key}`, found, depth + 1);
  }
}

function storeFaults(): string[] {
  const found: string[] = [];
  const servers = snapshot(serverStoreState) as unknown as Payload;
  for (const [key, value] of Object.entries(servers)) {
    if (value === undefined) found.push(`serverStoreState.${key} = undefined`);
  }
  corruption(servers, 'serverStoreState', found);
  for (const key of ['unreadCounts', 'serverUnreadTotals', 'dmUnreadCounts', 'mentionCounts'] as const) {
    for (const [id, value] of Object.entries(serverStoreState[key])) {
      if (typeof value !== 'number') found.push(`serverStoreState.${key}.${id} is no number`);
    }
  }
  corruption(snapshot(messageState), 'messageState', found);
  corruption(snapshot(callState), 'callState', found);
  return found;
}

const PROTOTYPE_KEYS = Object.getOwnPropertyNames(Object.prototype).sort();

function prototypeIsClean(): boolean {
  const plain = {} as Payload;
  return (
    JSON.stringify(Object.getOwnPropertyNames(Object.prototype).sort()) ===
      JSON.stringify(PROTOTYPE_KEYS) &&
    plain.polluted === undefined &&
    typeof plain.toString === 'function' &&
    typeof plain.hasOwnProperty === 'function'
  );
}

function message(id: string): Message {
  return {
    id,
    channelId: 'c1',
    senderId: 'u2',
    senderName: 'Bo',
    content: 'first',
    createdAt: '2026-03-01T09:00:00.000Z',
    reactions: {},
  } as Message;
}

function dispatch(event: string, payload: unknown): void {
  expect(() => eventRouter.dispatch(event, payload)).not.toThrow();
}

function seed(): void {
  dispatch('SESSION_READY', READY);
  const server = serverStoreState.servers.find((entry) => entry.id === 's1');
  serverStoreState.currentServer = server ?? null;
  serverStoreState.channels = serverStoreState.serverChannels.s1 ?? [];
  dispatch('MEMBER_LIST_DATA', LIST_DATA);
  const buffer = ensureBuffer('c1', false);
  setWindow(buffer, [message('m1')], {
    hasMoreBefore: false,
    hasMoreAfter: false,
    beforeCursor: null,
    afterCursor: null,
  });
}

const memberItem = (id: string) =>
  serverStoreState.memberListItems.find((item) => item.type === 'member' && item.id === id);

const category = (id: string) =>
  (serverStoreState.serverCategories.s1 ?? []).find((entry) => entry.id === id);

const bufferMessage = (id: string) =>
  getBuffer('c1')?.messages.find((entry) => entry.id === id);

beforeAll(() => {
  compose({ queryClient: null, app: silentAppPort(), signedIn });
  authState.user = { id: 'u1', $id: 'u1' } as User;
  authState.jwt = tokenFor(3600);
  eventRouter.setContext({ userId: 'u1' });
});

beforeEach(() => {
  vi.stubGlobal('fetch', async () => new Response('{}', { status: 200 }));
  seed();
});

interface Case {
  name: string;
  bad: [event: string, payload: unknown][];
  /** A valid event after the bad ones, and what it must have done. */
  then: [event: string, payload: Payload];
  applied: () => void;
}

const deepStatus = nested(2_000);

const CASES: Case[] = [
  {
    name: 'CATEGORY_CREATE whose position has its own valueOf and toString',
    bad: [
      ['CATEGORY_CREATE', { id: 'k9', serverId: 's1', name: 'Evil', position: { valueOf: () => 1, toString: () => '1' } }],
    ],
    then: ['CATEGORY_CREATE', { id: 'k9', serverId: 's1', name: 'Fine', position: 5 }],
    applied: () => expect(category('k9')?.name).toBe('Fine'),
  },
  {
    name: 'CATEGORY_UPDATE whose name is a huge list',
    bad: [['CATEGORY_UPDATE', { id: 'k1', serverId: 's1', name: Array.from({ length: 100_000 }, () => 'n') }]],
    then: ['CATEGORY_UPDATE', { id: 'k1', serverId: 's1', name: 'Renamed' }],
    applied: () => expect(category('k1')?.name).toBe('Renamed'),
  },
  {
    name: 'a category name of 1 MB',
    bad: [['CATEGORY_UPDATE', { id: 'k1', serverId: 's1', name: HUGE }]],
    then: ['CATEGORY_UPDATE', { id: 'k1', serverId: 's1', name: 'Short' }],
    applied: () => expect(category('k1')?.name).toBe('Short'),
  },
  {
    name: 'CHANNEL_CREATE without an id',
    bad: [['CHANNEL_CREATE', { serverId: 's1', name: 'nameless', type: 'text' }]],
    then: ['CHANNEL_CREATE', { id: 'c7', serverId: 's1', name: 'named', type: 'text' }],
    applied: () => {
      const ids = (serverStoreState.serverChannels.s1 ?? []).map((channel) => channel.id);
      expect(ids).toContain('c7');
      expect(ids).not.toContain('');
    },
  },
  {
    name: 'MESSAGE_CREATE without an id, twice',
    bad: [
      ['MESSAGE_CREATE', { channelId: 'c1', senderId: 'u2', content: 'one', createdAt: iso }],
      ['MESSAGE_CREATE', { channelId: 'c1', senderId: 'u2', content: 'two', createdAt: iso }],
    ],
    then: ['MESSAGE_CREATE', { id: 'm5', channelId: 'c1', senderId: 'u2', content: 'three', createdAt: iso }],
    applied: () => {
      expect(bufferMessage('m5')?.content).toBe('three');
      expect(getBuffer('c1')?.messages.map((entry) => entry.id)).toEqual(['m1', 'm5']);
    },
  },
  {
    name: 'SERVER_MEMBERS_CHUNK with a total of 1e400',
    bad: [['SERVER_MEMBERS_CHUNK', JSON.parse('{"serverId":"s1","members":[],"total":1e400}')]],
    then: ['SERVER_MEMBERS_CHUNK', { serverId: 's1', members: [{ userId: 'u2', name: 'Bo' }], total: 2 }],
    applied: () => expect(serverStoreState.totalMembers).toBe(2),
  },
  {
    name: 'MEMBER_LIST_DATA with a null item, then presence, list and nickname updates',
    bad: [['MEMBER_LIST_DATA', { ...LIST_DATA, items: [...LIST_DATA.items, null] }]],
    then: ['PRESENCE_UPDATE', { userId: 'u3', isOnline: true, serverId: 's1' }],
    applied: () => {
      expect(memberItem('u3')).toMatchObject({ isOnline: true });
      dispatch('MEMBER_LIST_UPDATE', { serverId: 's1', type: 'update', member: { id: 'u2', statusText: 'away' } });
      expect(memberItem('u2')).toMatchObject({ statusText: 'away' });
      dispatch('SERVER_MEMBER_NICKNAME_UPDATE', { serverId: 's1', userId: 'u2', nickname: 'Bee' });
      expect(memberItem('u2')).toMatchObject({ nickname: 'Bee' });
    },
  },
  {
    name: 'an unread count of Infinity',
    bad: [
      ['UNREAD_COUNT_UPDATE', { channelId: 'c2', count: Infinity }],
      ['UNREAD_COUNT_BATCH', { updates: [{ channelId: 'c2', count: Infinity }] }],
    ],
    then: ['UNREAD_COUNT_UPDATE', { channelId: 'c2', count: 4 }],
    applied: () => expect(serverStoreState.unreadCounts.c2).toBe(4),
  },
  {
    name: 'PRESENCE_UPDATE with a deeply nested statusType',
    bad: [['PRESENCE_UPDATE', { userId: 'u2', isOnline: false, serverId: 's1', statusType: deepStatus }]],
    then: ['PRESENCE_UPDATE', { userId: 'u2', isOnline: true, serverId: 's1', statusType: 'dnd' }],
    applied: () => expect(memberItem('u2')).toMatchObject({ isOnline: true, statusType: 'dnd' }),
  },
  {
    name: 'SERVER_UPDATE with deeply nested tags',
    bad: [['SERVER_UPDATE', { serverId: 's1', tags: [nested(2_000)] }]],
    then: ['SERVER_UPDATE', { serverId: 's1', tags: ['chat'] }],
    applied: () => expect(serverStoreState.servers.find((entry) => entry.id === 's1')?.tags).toEqual(['chat']),
  },
  ...PROTOTYPE_NAMES.map(
    (reactionType): Case => ({
      name: `MESSAGE_REACTION_ADD with reactionType "${reactionType}"`,
      bad: [['MESSAGE_REACTION_ADD', { messageId: 'm1', channelId: 'c1', reactionType, userId: 'u2' }]],
      then: ['MESSAGE_REACTION_ADD', { messageId: 'm1', channelId: 'c1', reactionType: '🎉', userId: 'u3' }],
      applied: () => {
        const reactions = bufferMessage('m1')?.reactions ?? {};
        expect(Object.hasOwn(reactions, reactionType) ? reactions[reactionType] : []).toEqual([
          { userId: 'u2', userName: 'Unknown' },
        ]);
        expect(reactions['🎉']).toEqual([{ userId: 'u3', userName: 'Unknown' }]);
      },
    }),
  ),
  {
    name: 'SESSION_READY with a null category',
    bad: [['SESSION_READY', { servers: { s1: { ...READY.servers.s1, categories: [null] } } }]],
    then: [
      'CATEGORY_REORDER',
      { serverId: 's1', categoryOrders: [{ categoryId: 'k2', position: 0 }, { categoryId: 'k1', position: 1 }] },
    ],
    applied: () => expect((serverStoreState.serverCategories.s1 ?? []).map((entry) => entry.id)).toEqual(['k2', 'k1']),
  },
  {
    name: 'SESSION_READY with a server id that is a number',
    bad: [['SESSION_READY', { servers: { s1: { ...READY.servers.s1, server: { id: 1, name: 'One' } } } }]],
    then: ['SESSION_READY', READY],
    applied: () => expect(serverStoreState.servers.map((entry) => entry.id)).toEqual(['s1']),
  },
  {
    name: 'SESSION_READY with a server keyed "__proto__"',
    bad: [['SESSION_READY', JSON.parse('{"servers":{"__proto__":{"server":{"name":"Evil"}},"constructor":{"server":{"name":"Odd"}}}}')]],
    then: ['SESSION_READY', READY],
    applied: () => expect(serverStoreState.servers.map((entry) => entry.name)).toEqual(['One']),
  },
  {
    name: 'SESSION_READY with direct-message unread counts as text, then a batch',
    bad: [['SESSION_READY', { ...READY, dm_unread_counts: { u2: 'many' } }]],
    then: ['UNREAD_COUNT_BATCH', { updates: [{ channelId: 'u2', contentType: 'dm' }] }],
    applied: () => expect(serverStoreState.dmUnreadCounts.u2).toBe(2),
  },
  {
    name: 'CALL_CREATE whose context is JSON text nested 2,000 deep',
    bad: [['CALL_CREATE', { ...DM_CALL, context: JSON.stringify(nested(2_000)) }]],
    then: ['CALL_CREATE', DM_CALL],
    applied: () => expect(callState.activeCalls.call1?.context).toEqual({ recipientId: 'u1', recipientName: 'Al' }),
  },
  {
    name: 'calls and participants keyed by prototype names',
    bad: PROTOTYPE_NAMES.map((callId) => [
      'CALL_CREATE',
      { ...DM_CALL, callId, participants: [{ userId: callId }] },
    ]),
    then: ['CALL_USER_JOIN', { callId: '__proto__', participants: [{ userId: 'constructor' }] }],
    applied: () => {
      expect(Object.keys(callState.activeCalls)).toEqual(expect.arrayContaining(PROTOTYPE_NAMES));
      expect(Object.keys(callState.activeCalls.__proto__!.participants)).toEqual(['constructor']);
    },
  },
];

describe('the cases that broke the stores', () => {
  it.each(CASES)('$name', ({ bad, then, applied }) => {
    for (const [event, payload] of bad) dispatch(event, payload);
    expect(storeFaults()).toEqual([]);
    expect(prototypeIsClean()).toBe(true);
    dispatch(...then);
    applied();
    expect(vi.mocked(console.error)).not.toHaveBeenCalled();
  });
});

describe('generated bad forms of every event', () => {
  it.each(Object.keys(EVENT_SCHEMAS) as SchemaEventName[])('%s', (event) => {
    const valid = VALID[event];
    for (const [, payload] of variants(valid)) dispatch(event, payload);
    expect(storeFaults()).toEqual([]);
    expect(prototypeIsClean()).toBe(true);
    const before = eventRouter.rejected().find((entry) => entry.event === event)?.count ?? 0;
    dispatch(event, valid);
    const after = eventRouter.rejected().find((entry) => entry.event === event)?.count ?? 0;
    expect(after).toBe(before);
    expect(vi.mocked(console.error)).not.toHaveBeenCalled();
    // Once per event name, naming where and why, never the values.
    const refusals = vi.mocked(console.warn).mock.calls.map((call) => call.join(' ')).filter((line) => line.includes('Refused'));
    expect(refusals.length).toBeLessThanOrEqual(1);
    expect(refusals.join('')).not.toContain('xxxxxxxx');
  });

});

// The router answers most events by the quick check: where it says yes, the schema must accept the
// same value and give it back unchanged.
describe('the quick check agrees with the schemas', () => {
  it.each(Object.keys(EVENT_SCHEMAS) as SchemaEventName[])('%s', (event) => {
    const schema = EVENT_SCHEMAS[event];
    const quick = compile(schema);
    for (const [, payload] of [['valid', VALID[event]] as const, ...variants(VALID[event])]) {
      if (!quick?.(payload)) continue;
      const parsed = schema.safeParse(payload);
      expect(parsed.success).toBe(true);
      expect(parsed.data).toEqual(payload);
    }
  });
});

