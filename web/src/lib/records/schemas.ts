// The platform's records as the client accepts them from outside. Objects pass unknown fields
// through (the platform may add some); a known field of the wrong type, or a missing id, refuses
// the whole record. Texts, lists and nesting are bounded before a schema runs (bounds.ts).
import { z } from 'zod';
import { boundsViolation } from './bounds';

/** Names, titles and tags: longer ones are no name a view can show. */
export const MAX_NAME = 1_000;
const MAX_ID = 256;
const MAX_TAGS = 100;

export const id = z.string().min(1).max(MAX_ID);
export const name = z.string().max(MAX_NAME);
export const finite = z.number().finite();
export const count = z.number().int().nonnegative();
export const nullableText = z.string().nullable();
/** A client nonce echoed by the platform; null when the change carried none. */
export const nonce = z.string().max(MAX_ID).nullable().optional();
export const statusType = z.enum(['online', 'idle', 'dnd', 'invisible', 'offline']);

const idMapRecords = new WeakMap<z.ZodTypeAny, z.ZodTypeAny>();

/** A record keyed by outside ids, as an object without a prototype, so no id is a built-in name. */
export function idMap<T extends z.ZodTypeAny>(value: T) {
  const record = z.record(id, value);
  const schema = record.transform((entries) => {
    const map: Record<string, z.output<T>> = Object.create(null);
    for (const key of Object.keys(entries)) map[key] = entries[key];
    return map;
  });
  idMapRecords.set(schema, record);
  return schema;
}

/** The record an id map reads before it drops the prototype; undefined for any other schema. */
export function idMapRecord(schema: z.ZodTypeAny): z.ZodTypeAny | undefined {
  return idMapRecords.get(schema);
}

/** An object of these fields that lets every other field through. */
export function open<T extends z.ZodRawShape>(shape: T) {
  return z.object(shape).passthrough();
}

const someIdKeys = new WeakMap<z.ZodTypeAny, readonly string[]>();

/** Whether one of the id fields holds a non-empty text. */
export function hasSomeId(value: Record<string, unknown>, keys: readonly string[]): boolean {
  for (const key of keys) if (typeof value[key] === 'string' && value[key] !== '') return true;
  return false;
}

/** One of the id fields must be present. */
export function withSomeId<T extends z.ZodTypeAny>(schema: T, keys: readonly string[]) {
  const refined = schema.refine((value: Record<string, unknown>) => hasSomeId(value, keys), {
    message: `needs one of ${keys.join(', ')}`,
  });
  someIdKeys.set(refined, keys);
  return refined;
}

/** The id fields a schema of `withSomeId` asks for; undefined for any other schema. */
export function someIdKeysOf(schema: z.ZodTypeAny): readonly string[] | undefined {
  return someIdKeys.get(schema);
}

export const permissionValue = z.union([z.string().max(64), finite]);

export const roleSchema = open({
  id,
  name: name.optional(),
  color: z.string().max(64).optional(),
  permissions: permissionValue.optional(),
  position: finite.optional(),
  hoist: z.boolean().optional(),
});

export const overwriteSchema = open({
  type: z.string().max(16).optional(),
  targetId: z.string().max(MAX_ID).optional(),
  allow: permissionValue.optional(),
  deny: permissionValue.optional(),
});

export const permissionSeedSchema = open({
  ownerId: z.string().max(MAX_ID).optional(),
  additionalAdmins: z.array(id).optional(),
  roles: z.array(roleSchema).optional(),
  myRoleIds: z.array(id).optional(),
  channelOverwrites: idMap(z.array(overwriteSchema)).optional(),
});

/** Fields of a server record and of a server change. */
export const serverFields = {
  name: name.optional(),
  description: z.string().optional(),
  icon: nullableText.optional(),
  banner: nullableText.optional(),
  ownerId: z.string().max(MAX_ID).optional(),
  type: z.string().max(32).optional(),
  category: name.nullable().optional(),
  tags: z.array(name).max(MAX_TAGS).optional(),
  members: z.array(id).optional(),
  memberCount: count.optional(),
  verificationLevel: finite.optional(),
  explicitContentFilter: finite.optional(),
  custom_roles: z.array(roleSchema).optional(),
  member_roles: idMap(z.array(id)).optional(),
};

export const serverSchema = open({ id, ...serverFields });

export const channelFields = {
  serverId: id.optional(),
  categoryId: z.string().max(MAX_ID).nullable().optional(),
  name: name.optional(),
  type: z.string().max(32).optional(),
  description: z.string().optional(),
  topic: z.string().optional(),
  position: finite.optional(),
  isLocked: z.boolean().optional(),
  isNsfw: z.boolean().optional(),
  termsText: z.string().optional(),
  termsRequired: z.boolean().optional(),
  slowModeSeconds: count.optional(),
  userLimit: count.optional(),
  isPrivate: z.boolean().optional(),
  allowedUsers: z.array(id).optional(),
};

/** A channel whose id keys may come in snake or camel case (hydration, channel events). */
export const wireChannelSchema = withSomeId(
  open({
    id: id.optional(),
    channel_id: id.optional(),
    server_id: id.optional(),
    category_id: z.string().max(MAX_ID).nullable().optional(),
    ...channelFields,
    permission_overrides: z.array(overwriteSchema).optional(),
    permissionOverrides: z.array(overwriteSchema).optional(),
  }),
  ['id', 'channel_id'],
);

export const categoryFields = {
  serverId: id.optional(),
  name: name.optional(),
  emoji: z.string().max(MAX_NAME).optional(),
  color: z.string().max(64).optional(),
  position: finite.optional(),
  isCollapsed: z.boolean().optional(),
};

export const categorySchema = open({ id, ...categoryFields });

const statusFields = {
  statusType: statusType.optional(),
  statusText: z.string().max(MAX_NAME).optional(),
  statusEmoji: z.string().max(MAX_NAME).optional(),
};

/** A member-page entry, keyed by `userId` or `id`. */
export const memberSchema = withSomeId(
  open({
    id: id.optional(),
    userId: id.optional(),
    name: name.optional(),
    username: name.optional(),
    avatarUrl: nullableText.optional(),
    isOnline: z.boolean().optional(),
    isOwner: z.boolean().optional(),
    isAdmin: z.boolean().optional(),
    isBot: z.boolean().optional(),
    customRoleIds: z.array(id).optional(),
    roles: z.array(roleSchema).optional(),
    nickname: name.nullable().optional(),
    serverAvatar: nullableText.optional(),
    ...statusFields,
  }),
  ['id', 'userId'],
);

export const memberListGroupSchema = open({
  type: z.literal('group'),
  id,
  name: name.optional(),
  color: z.string().max(64).optional(),
  count,
});

export const memberListMemberSchema = open({
  type: z.literal('member'),
  id,
  name,
  nickname: name.nullable().optional(),
  avatarUrl: nullableText.optional(),
  serverAvatar: nullableText.optional(),
  isOnline: z.boolean(),
  isBot: z.boolean().optional(),
  roles: z.array(open({ color: z.string().max(64).optional(), position: finite.optional() })).optional(),
  ...statusFields,
});

export const memberListItemSchema = z.discriminatedUnion('type', [
  memberListGroupSchema,
  memberListMemberSchema,
]);

export const memberListHeadingSchema = open({ id, name: name.optional(), count });

const authorSchema = open({
  displayName: name.nullable().optional(),
  name: name.nullable().optional(),
  username: name.nullable().optional(),
  avatarUrl: nullableText.optional(),
  isBot: z.boolean().optional(),
});

const reactionUserSchema = open({ userId: id, userName: z.string().max(MAX_NAME) });

/** A message as history pages and MESSAGE_CREATE carry it. */
export const messageFields = {
  channelId: id.optional(),
  serverId: z.string().max(MAX_ID).nullable().optional(),
  isDirect: z.boolean().optional(),
  senderId: z.string().max(MAX_ID).optional(),
  receiverId: z.string().max(MAX_ID).nullable().optional(),
  senderName: name.nullable().optional(),
  senderUsername: name.nullable().optional(),
  senderAvatar: nullableText.optional(),
  avatarUrl: nullableText.optional(),
  senderIsBot: z.boolean().optional(),
  author: authorSchema.optional(),
  contentPreview: z.string().optional(),
  callData: z.union([open({}), z.string()]).nullable().optional(),
  content: z.string().optional(),
  createdAt: z.string().max(64).optional(),
  attachments: z.array(open({})).optional(),
  attachmentIds: z.array(id).optional(),
  embeds: z.array(open({})).optional(),
  mentions: z.array(open({ id })).optional(),
  reactions: z.record(z.array(reactionUserSchema)).optional(),
  messageType: z.union([z.string().max(32), finite]).optional(),
  nonce,
};

export const messageSchema = open({ id, ...messageFields });

export const presenceSchema = open({
  userId: id,
  isOnline: z.boolean(),
  serverId: z.string().max(MAX_ID).optional(),
  lastSeen: z.string().max(64).optional(),
  ...statusFields,
});

/** An id that may be absent, or null where the record has none (a channel call's DM recipient). */
const ref = z.string().max(MAX_ID).nullable().optional();

/**
 * An object, or JSON text of one: the text is parsed and meets the same bounds and schema, so a
 * nested record never reaches a store unchecked.
 */
export function objectOrJson<T extends z.ZodTypeAny>(schema: T) {
  const parsed = z
    .string()
    .transform((text, context) => {
      let value: unknown;
      try {
        value = JSON.parse(text);
      } catch {
        context.addIssue({ code: 'custom', message: 'not JSON' });
        return z.NEVER;
      }
      const excess = boundsViolation(value);
      if (excess !== null) {
        context.addIssue({ code: 'custom', message: excess });
        return z.NEVER;
      }
      return value;
    })
    .pipe(schema);
  return z.union([schema, parsed]);
}

const flag = z.boolean().optional();

export const callParticipantSchema = open({
  userId: ref,
  id: ref,
  name: name.nullable().optional(),
  username: name.nullable().optional(),
  avatarUrl: nullableText.optional(),
  joinedAt: z.string().max(64).optional(),
  selfMute: flag,
  selfDeaf: flag,
  selfVideo: flag,
  selfStream: flag,
  serverMute: flag,
  serverDeaf: flag,
  isMuted: flag,
  isDeafened: flag,
  isCameraOn: flag,
  isScreenSharing: flag,
});

/** A call's participants: a list of entries, or a map keyed by user id. */
export const callParticipantsSchema = z.union([z.array(callParticipantSchema), idMap(callParticipantSchema)]);

const callContextSchema = open({
  channelId: ref,
  serverId: ref,
  channelName: name.nullable().optional(),
  recipientId: ref,
  dmId: ref,
  recipientName: name.nullable().optional(),
});

const callConfigSchema = open({
  isVideo: flag,
  maxParticipants: count.optional(),
  recordingEnabled: flag,
});

/** A call as the realtime events and the REST API deliver it; its id is `callId` or `id`. */
export const callFields = {
  id: ref,
  callId: ref,
  callType: z.string().max(32).optional(),
  status: z.string().max(32).optional(),
  initiatorId: ref,
  initiatorName: name.nullable().optional(),
  dmRecipientId: ref,
  serverId: ref,
  channelId: ref,
  createdAt: z.union([finite, z.string().max(64)]).optional(),
  ringing: z.array(z.string().max(MAX_ID)).optional(),
  participants: callParticipantsSchema.optional(),
  context: objectOrJson(callContextSchema).nullable().optional(),
  config: objectOrJson(callConfigSchema).nullable().optional(),
};

export const CALL_ID_KEYS = ['callId', 'id'] as const;

export const callSchema = withSomeId(open(callFields), CALL_ID_KEYS);
