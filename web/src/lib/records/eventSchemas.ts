// One schema per gateway event that a store takes, keyed by the event's name (realtime/events.ts). The router
// validates each event against its entry before any processor sees it; an event a store takes
// without an entry here is refused (docs/web.md, "Validating outside input").
import { z } from 'zod';
import {
  categoryFields,
  channelFields,
  count,
  finite,
  id,
  idMap,
  memberListHeadingSchema,
  memberListItemSchema,
  memberSchema,
  messageFields,
  name,
  nullableText,
  open,
  overwriteSchema,
  permissionSeedSchema,
  presenceSchema,
  serverFields,
  wireChannelSchema,
  withSomeId,
  MAX_NAME,
  categorySchema,
  nonce,
  statusType,
  callFields,
  callParticipantsSchema,
  callSchema,
  CALL_ID_KEYS,
} from './schemas';

/** Events whose processors read nothing of the payload; it still meets the bounds. */
const anything = z.unknown();
const optionalId = z.string().max(256).optional();
const shortText = z.string().max(MAX_NAME);

/** Where a message event's buffer is: the channel, or the other party of a direct message. */
const messagePlace = {
  channelId: optionalId,
  isDirect: z.boolean().optional(),
  senderId: optionalId,
  receiverId: z.string().max(256).nullable().optional(),
};

const messageCreate = open({ id: id.optional(), ...messageFields }).refine(
  (message) => message.isDirect === true || (message.id !== undefined && message.channelId !== undefined),
  { message: 'a channel message needs id and channelId' },
);

const reaction = {
  messageId: id,
  reactionType: z.string().min(1).max(MAX_NAME),
  ...messagePlace,
};

/** A friend request between two users; the parties' cards are optional. */
const friendRequest = open({
  id,
  senderId: optionalId,
  receiverId: optionalId,
  message: z.string().max(MAX_NAME).optional(),
  nonce,
});

/** A friendship or a block, added or removed. */
const friendChange = open({
  id: optionalId,
  userId: optionalId,
  friendId: optionalId,
  otherUserId: optionalId,
  status: z.string().max(16).optional(),
  details: open({ name: name.optional(), username: name.optional(), avatarUrl: nullableText.optional() }).optional(),
  nonce,
});

/** Who is typing; the names are the platform's own records of that user. */
const typist = {
  userId: id,
  userName: nullableText.optional(),
  displayName: nullableText.optional(),
  userAvatar: nullableText.optional(),
};

const serverIdKeys = ['serverId', 'server_id', 'id'] as const;
const serverIds = { serverId: optionalId, server_id: optionalId, id: optionalId };

const inServer = { serverId: id, userId: id };

const tagDefinition = open({
  serverId: id,
  tagId: id,
  name: shortText.optional(),
  color: shortText.optional(),
  emoji: shortText.optional(),
});

const unreadUpdate = open({
  channelId: optionalId,
  serverId: optionalId,
  count: count.optional(),
  mentionCount: count.optional(),
  action: z.string().max(32).optional(),
  contentType: z.string().max(32).optional(),
});

const ownMember = open({
  nickname: name.nullable().optional(),
  avatarUrl: nullableText.optional(),
  serverTag: shortText.nullable().optional(),
  serverTagColor: shortText.nullable().optional(),
  serverTagEmoji: shortText.nullable().optional(),
  serverTagId: z.string().max(256).nullable().optional(),
});

export const serverEntrySchema = open({
  server: open({ id: id.optional(), ...serverFields }).optional(),
  channels: z.array(wireChannelSchema).optional(),
  categories: z.array(categorySchema).optional(),
  permission_seed: permissionSeedSchema.optional(),
  unread_counts: idMap(count).optional(),
  my_member: ownMember.nullable().optional(),
  tag_definitions: z.array(open({})).optional(),
});

const appUpdate = open({
  platform: z.string().max(64).optional(),
  latestVersion: z.string().max(64).optional(),
  minVersion: z.string().max(64).optional(),
  message: shortText.optional(),
  notes: z.string().optional(),
});

const thread = open({});

const callRef = z.string().max(256).nullable().optional();

const callParticipants = withSomeId(
  open({ callId: callRef, id: callRef, userId: callRef, participants: callParticipantsSchema }),
  CALL_ID_KEYS,
);

const callEnd = withSomeId(
  open({ ...callFields, reason: z.string().max(64).optional(), message: shortText.optional() }),
  CALL_ID_KEYS,
);

export const EVENT_SCHEMAS = {
  MESSAGE_CREATE: messageCreate,
  MESSAGE_UPDATE: open({ id, ...messageFields, isEdited: z.boolean().optional() }),
  MESSAGE_DELETE: open({ id, ...messagePlace }),
  MESSAGE_DELETE_BULK: open({ channelId: id, messageIds: z.array(id) }),
  MESSAGE_ACK: open({
    userId: id,
    channelId: id,
    messageId: optionalId,
    serverId: optionalId,
    isDm: z.boolean().optional(),
    manual: z.boolean().optional(),
  }),
  MESSAGE_EMBEDS_UPDATE: open({
    messageId: id,
    embeds: z.array(open({})).optional(),
    isNsfw: z.boolean().optional(),
    ...messagePlace,
  }),
  MESSAGE_REACTION_ADD: open({
    ...reaction,
    userId: id,
    displayName: shortText.nullable().optional(),
    userName: shortText.nullable().optional(),
  }),
  MESSAGE_REACTION_REMOVE: open({ ...reaction, userId: id }),
  MESSAGE_REACTION_REMOVE_ALL: open({ messageId: id, channelId: id }),
  MESSAGE_REACTION_REMOVE_EMOJI: open({ ...reaction, channelId: id }),
  SESSION_FULL_SYNC: anything,

  CHANNEL_CREATE: wireChannelSchema.and(open({ serverId: id, nonce })),
  CHANNEL_UPDATE: open({ id, ...channelFields, serverId: id }),
  CHANNEL_DELETE: withSomeId(open({ id: optionalId, channelId: optionalId, serverId: id }), [
    'id',
    'channelId',
  ]),
  CHANNEL_REORDER: open({ id, ...channelFields, serverId: id }),
  CHANNEL_PINS_UPDATE: open({ channelId: optionalId }),
  CHANNEL_MEMBER_MOVE: open({
    serverId: id,
    userId: optionalId,
    fromChannelId: optionalId,
    toChannelId: optionalId,
  }),
  CATEGORY_CREATE: open({ id, ...categoryFields, serverId: id, nonce }),
  CATEGORY_UPDATE: open({ id, ...categoryFields, serverId: id }),
  CATEGORY_DELETE: open({ id, serverId: id }),
  CATEGORY_REORDER: open({
    serverId: id,
    categoryOrders: z.array(open({ categoryId: id, position: finite })),
  }),

  SERVER_READY: open({ serverId: id, serverEntry: serverEntrySchema }),
  SERVER_CREATE: anything,
  SERVER_UPDATE: withSomeId(open({ ...serverFields, ...serverIds, nonce }), serverIdKeys),
  SERVER_DELETE: withSomeId(open({ ...serverIds, nonce }), serverIdKeys),
  SERVER_INVITE_CREATE: anything,
  SERVER_MEMBER_ADD: anything,
  SERVER_MEMBER_REMOVE: anything,
  SERVER_MEMBER_UPDATE: anything,
  SERVER_MEMBER_NICKNAME_UPDATE: open({ ...inServer, nickname: name.nullable().optional() }),
  SERVER_MEMBER_SERVER_TAG_UPDATE: open({
    ...inServer,
    serverTag: shortText.nullable().optional(),
    serverTagColor: shortText.nullable().optional(),
    serverTagEmoji: shortText.nullable().optional(),
  }),
  SERVER_MEMBER_AVATAR_UPDATE: open({ ...inServer, avatarUrl: nullableText.optional() }),
  SERVER_MEMBER_KICK: withSomeId(open({ ...serverIds, userId: id, serverName: name.optional() }), serverIdKeys),
  SERVER_MEMBER_BAN: withSomeId(open({ ...serverIds, userId: id, serverName: name.optional() }), serverIdKeys),
  SERVER_MEMBER_MOVE: open({
    serverId: optionalId,
    userId: optionalId,
    fromChannelId: optionalId,
    toChannelId: optionalId,
    toCallId: optionalId,
    toChannelName: name.optional(),
  }),
  SERVER_TAG_DEFINITION_CREATE: tagDefinition,
  SERVER_TAG_DEFINITION_UPDATE: tagDefinition,
  SERVER_TAG_DEFINITION_DELETE: tagDefinition,
  SCREENING_APPROVED: open(inServer),

  PERMISSION_UPDATE: open({
    serverId: id,
    reason: z.string().max(64).optional(),
    seed: permissionSeedSchema.optional(),
    myRoleIds: z.array(id).optional(),
    channelOverwrites: idMap(z.array(overwriteSchema)).optional(),
    affectedUserId: optionalId,
    affectedUserRoleIds: z.array(id).optional(),
  }),

  SESSION_READY: open({
    servers: idMap(serverEntrySchema),
    dm_unread_counts: idMap(count).optional(),
    read_states: idMap(
      open({ lastReadMessageId: z.string().max(256).optional(), mentionCount: count.optional() }),
    ).optional(),
  }),

  UNREAD_COUNT_UPDATE: unreadUpdate,
  UNREAD_COUNT_BATCH: open({ updates: z.array(unreadUpdate) }),

  SERVER_MEMBERS_CHUNK: withSomeId(
    open({
      serverId: optionalId,
      error: z.string().max(MAX_NAME).optional(),
      members: z.array(memberSchema).optional(),
      total: count.optional(),
      onlineOnly: z.boolean().optional(),
      hasMore: z.boolean().optional(),
    }),
    ['serverId', 'error'],
  ),
  MEMBER_LIST_DATA: withSomeId(
    open({
      serverId: optionalId,
      error: z.string().max(MAX_NAME).optional(),
      items: z.array(memberListItemSchema).optional(),
      totalItems: count.optional(),
      groups: z.array(memberListHeadingSchema).optional(),
      memberCount: count.optional(),
      onlineCount: count.optional(),
    }),
    ['serverId', 'error'],
  ),
  MEMBER_LIST_UPDATE: open({
    serverId: id,
    type: z.string().max(16),
    member: open({
      id,
      name: name.optional(),
      isOnline: z.boolean().optional(),
      avatarUrl: nullableText.optional(),
      statusType: statusType.optional(),
      statusText: shortText.optional(),
      statusEmoji: shortText.optional(),
    }),
  }),
  PRESENCE_UPDATE: presenceSchema,

  TYPING_START: open({ channelId: id, ...typist }),
  TYPING_STOP: open({ channelId: id, userId: id }),
  DM_TYPING_START: open(typist),
  DM_TYPING_STOP: open({ userId: id }),

  SESSION_REVOKED: open({ sessionId: optionalId }),

  FRIEND_REQUEST_CREATE: friendRequest,
  FRIEND_REQUEST_ACCEPT: friendRequest,
  FRIEND_REQUEST_DECLINE: friendRequest,
  FRIEND_ADD: friendChange,
  FRIEND_REMOVE: friendChange,
  DM_CONVERSATION_DELETE: open({ otherUserId: optionalId, nonce }),
  USER_UPDATE: withSomeId(open({ id: optionalId, userId: optionalId }), ['id', 'userId']),
  USER_NOTE_UPDATE: withSomeId(
    open({ id: optionalId, user_id: optionalId, note: z.string().max(MAX_NAME).nullable().optional() }),
    ['id', 'user_id'],
  ),

  THREAD_CREATE: thread,
  THREAD_UPDATE: thread,
  THREAD_DELETE: thread,
  THREAD_REPLY_CREATE: thread,
  THREAD_REPLY_UPDATE: thread,
  THREAD_REPLY_DELETE: thread,

  CALL_STARTED: anything,
  CALL_ENDED: anything,
  CALL_PARTICIPANT_JOIN: anything,
  CALL_PARTICIPANT_LEAVE: anything,
  CALL_PARTICIPANT_UPDATE: anything,
  CALL_ANSWERED: anything,
  CALL_IGNORED: anything,
  CALL_USER_JOIN: callParticipants,
  CALL_USER_LEAVE: callParticipants,
  CALL_STATUS_UPDATE: callParticipants,
  CALL_CHANNEL_END: callSchema,
  CALL_END: callEnd,
  CALL_CREATE: callSchema,
  CALL_UPDATE: callSchema,
  CALL_DELETE: callSchema,
  CALL_SYNC: open({ calls: z.array(open(callFields)) }),
  VOICE_SERVER_UPDATE: open({
    callId: callRef,
    id: callRef,
    token: z.string().max(MAX_NAME * 10).optional(),
    endpoint: z.string().max(MAX_NAME).optional(),
    connectionId: callRef,
  }),
  VOICE_STATE_UPDATE: open({
    userId: id,
    serverId: optionalId,
    channelId: z.string().max(256).nullable().optional(),
    callId: callRef,
    selfMute: z.boolean().optional(),
    selfDeaf: z.boolean().optional(),
    selfVideo: z.boolean().optional(),
    selfStream: z.boolean().optional(),
    serverMute: z.boolean().optional(),
    serverMuted: z.boolean().optional(),
    serverDeaf: z.boolean().optional(),
    nickname: z.string().max(MAX_NAME).optional(),
    userName: z.string().max(MAX_NAME).optional(),
    avatarUrl: z.string().max(2048).nullable().optional(),
    _remove: z.boolean().optional(),
  }),
  VOICE_CHANNEL_MOVE: open({
    serverId: id,
    fromChannelId: callRef,
    toChannelId: id,
    toCallId: callRef,
    toChannelName: name.nullable().optional(),
    serverMute: z.boolean().optional(),
    serverDeaf: z.boolean().optional(),
  }),

  SOCKET_RECONNECTED: anything,
  APP_UPDATE_STARTED: appUpdate,
  APP_UPDATE_STOPPED: appUpdate,
  APP_UPDATE_COMPLETED: appUpdate,
} satisfies Record<string, z.ZodTypeAny>;

export type SchemaEventName = keyof typeof EVENT_SCHEMAS;

/** The schema of an event, or undefined when it has none. */
export function eventSchema(event: string): z.ZodTypeAny | undefined {
  return Object.hasOwn(EVENT_SCHEMAS, event)
    ? EVENT_SCHEMAS[event as SchemaEventName]
    : undefined;
}
