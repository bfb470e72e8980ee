// Message REST operations. A send is idempotent on the sender's nonce: a repeated send answers the
// first message and changes nothing, so a client may retry a send whose answer it never saw.
import { failure, forbidden, invalid, isReply, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import {
  authed,
  isJsonObject,
  NONCE,
  type AuthedContext,
  type JsonObject,
  type Route,
} from '../routes';
import { may } from '../servers/store';
import { attachmentsOf } from '../uploads/attachments';
import type { UserRecord, World } from '../world';
import {
  allows,
  channelPlace,
  directPlace,
  placeOf,
  publishTo,
  type Place,
} from './access';
import { slowModeRefusal, slowModeWait } from './channelOps';
import { afterSend, rateLimited, takeSendFault } from './faults';
import { pageOf, parsePageQuery } from './history';
import { newMessage, type MessageFields } from './record';
import type { MessageRecord } from './store';
import { noteNewMessage } from './unread';

const MAX_CONTENT = 4000;
const MAX_LIST = 10;
const MAX_ATTACHMENT_ID = 2048;
const MAX_STICKER_ID = 64;
const MAX_REACTION = 100;

function textList(value: unknown, maxLength: number): string[] | undefined {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > MAX_LIST) return undefined;
  const fits = (item: unknown) =>
    typeof item === 'string' && item.length >= 1 && item.length <= maxLength;
  return value.every(fits) ? (value as string[]) : undefined;
}

type Extras = Pick<MessageFields, 'attachmentIds' | 'stickerIds' | 'externalStickers'>;

/** Attachments or stickers make a message without text. */
const hasExtras = (fields: Extras) =>
  fields.attachmentIds.length + fields.stickerIds.length + fields.externalStickers.length > 0;

const CONTENT_RULE = `content must be text of at most ${MAX_CONTENT} characters`;

function contentOf(value: unknown): string | undefined {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' && value.length <= MAX_CONTENT ? value : undefined;
}

function fieldsOf(body: JsonObject): MessageFields | string {
  const content = contentOf(body.content);
  if (content === undefined) return CONTENT_RULE;
  const attachmentIds = textList(body.attachmentIds, MAX_ATTACHMENT_ID);
  if (!attachmentIds) return `attachmentIds must be a list of at most ${MAX_LIST} ids`;
  const stickerIds = textList(body.stickerIds, MAX_STICKER_ID);
  if (!stickerIds) return `stickerIds must be a list of at most ${MAX_LIST} ids`;
  const externalStickers = body.externalStickers ?? [];
  if (
    !Array.isArray(externalStickers) ||
    externalStickers.length > MAX_LIST ||
    !externalStickers.every(isJsonObject)
  ) {
    return `externalStickers must be a list of at most ${MAX_LIST} objects`;
  }
  if (content.trim() === '' && !hasExtras({ attachmentIds, stickerIds, externalStickers })) {
    return 'A message needs content, attachments or stickers';
  }
  const replyToId = body.replyToId ?? null;
  if (replyToId !== null && !isId(replyToId)) return 'replyToId must be a message id';
  const nonce = body.nonce ?? null;
  if (nonce !== null && (typeof nonce !== 'string' || !NONCE.test(nonce))) {
    return 'nonce must be 1 to 64 letters, digits, "_" or "-"';
  }
  const silent = body.suppressNotifications;
  if (silent !== undefined && typeof silent !== 'boolean') {
    return 'suppressNotifications must be true or false';
  }
  return {
    content,
    replyToId,
    attachmentIds,
    stickerIds,
    externalStickers,
    nonce,
    ...(silent === undefined ? {} : { suppressNotifications: silent }),
  };
}

function sendMessage(context: AuthedContext, sender: UserRecord): Reply {
  const { world, body } = context;
  const fields = fieldsOf(body);
  if (typeof fields === 'string') return invalid(fields);
  const first =
    fields.nonce === null ? undefined : world.messages.bySenderNonce(sender.id, fields.nonce);
  if (first) return ok(first);
  const place =
    body.isDirect === true
      ? directPlace(world, body.receiverId, sender.id)
      : channelPlace(world, body.channelId, sender.id);
  if (isReply(place)) return place;
  if (place.kind === 'direct' && world.social.blockedEitherWay(place.userIds[0], place.userIds[1])) {
    return failure(403, "This user's privacy settings don't allow direct messages from you.", 'dm_privacy_blocked');
  }
  if (!allows(place, sender.id, 'SEND_MESSAGES')) {
    return forbidden('You do not have permission to send messages in this channel');
  }
  const wait = slowModeWait(world, place, sender.id, Date.now());
  if (wait > 0) return slowModeRefusal(wait);
  if (fields.attachmentIds.length > 0 && !allows(place, sender.id, 'ATTACH_FILES')) {
    return forbidden('You do not have permission to attach files in this channel');
  }
  const attachments = attachmentsOf(context.uploads, context.baseUrl, sender.id, fields.attachmentIds);
  if (typeof attachments === 'string') return invalid(attachments);
  const createdAt = world.messages.nextTime(place.key, Date.now());
  const message = { ...newMessage(place, sender, createdAt, fields), attachments };
  world.messages.add([message]);
  publishTo(world, place, 'MESSAGE_CREATE', message);
  if (place.kind === 'channel') noteNewMessage(world, place.server, place.channelId, sender.id);
  return ok(message);
}

function readable(place: Place | Reply, userId: string): Place | Reply {
  if (isReply(place)) return place;
  if (!allows(place, userId, 'READ_MESSAGE_HISTORY')) {
    return forbidden('You do not have permission to read this channel');
  }
  return place;
}

function history(world: World, found: Place | Reply, userId: string, url: URL): Reply {
  const place = readable(found, userId);
  if (isReply(place)) return place;
  const query = parsePageQuery(url.searchParams);
  if (typeof query === 'string') return invalid(query);
  if (query.kind === 'around' && !isId(query.id)) return invalid('around must be a message id');
  const page = pageOf(world.messages.list(place.key), query);
  return page ? ok(page) : notFound('Message');
}

function oneMessage(world: World, found: Place | Reply, userId: string, messageId: unknown): Reply {
  const place = readable(found, userId);
  if (isReply(place)) return place;
  const message = isId(messageId) ? world.messages.get(messageId) : undefined;
  if (!message || message.channelId !== place.key) return notFound('Message');
  return ok({ success: true, message });
}

/** The stored message and its place, when the caller can reach it. */
function reachable(world: World, messageId: unknown, userId: string) {
  if (!isId(messageId)) return invalid('A valid message id is required');
  const message = world.messages.get(messageId);
  if (!message) return notFound('Message');
  const place = placeOf(world, message, userId);
  return isReply(place) ? place : { message, place };
}

function updateMessage(world: World, userId: string, body: JsonObject): Reply {
  const found = reachable(world, body.message_id, userId);
  if (isReply(found)) return found;
  const { message, place } = found;
  if (message.senderId !== userId) return forbidden('You can only edit your own messages');
  const content = contentOf(body.content);
  if (content === undefined) return invalid(CONTENT_RULE);
  if (content.trim() === '' && !hasExtras(message)) return invalid('A message needs content');
  const now = new Date().toISOString();
  Object.assign(message, { content, isEdited: true, editedAt: now, updatedAt: now });
  world.messages.touch(message);
  publishTo(world, place, 'MESSAGE_UPDATE', message);
  return ok(message);
}

function deleteMessage(world: World, userId: string, body: JsonObject): Reply {
  const found = reachable(world, body.message_id, userId);
  if (isReply(found)) return found;
  const { message, place } = found;
  const moderates =
    place.kind === 'channel' && may(place.server, userId, 'MANAGE_MESSAGES', place.channelId);
  if (message.senderId !== userId && !moderates) {
    return forbidden('You do not have permission to delete this message');
  }
  world.messages.remove(message);
  const { id, channelId, serverId, isDirect, senderId, receiverId } = message;
  const payload = { id, channelId, serverId, isDirect, senderId, receiverId };
  publishTo(world, place, 'MESSAGE_DELETE', payload);
  return ok({ success: true });
}

/** Who reacted with this emoji; an emoji named like "constructor" is an ordinary key. */
function reactionsWith(message: MessageRecord, emoji: string) {
  return Object.hasOwn(message.reactions, emoji) ? (message.reactions[emoji] ?? []) : [];
}

function toggled(message: MessageRecord, emoji: string, user: UserRecord, listed: boolean) {
  const reactions: MessageRecord['reactions'] = Object.assign(Object.create(null), message.reactions);
  const others = reactionsWith(message, emoji).filter((entry) => entry.userId !== user.id);
  if (listed) {
    if (others.length === 0) delete reactions[emoji];
    else reactions[emoji] = others;
  } else {
    reactions[emoji] = [...others, { userId: user.id, userName: user.name }];
  }
  return reactions;
}

/** Adds the caller's reaction, or takes it back when the caller already reacted so. */
function react(world: World, user: UserRecord, body: JsonObject): Reply {
  const emoji = body.reactionType;
  if (typeof emoji !== 'string' || emoji.trim() === '' || emoji.length > MAX_REACTION) {
    return invalid(`reactionType must be 1 to ${MAX_REACTION} characters`);
  }
  const found = reachable(world, body.messageId, user.id);
  if (isReply(found)) return found;
  const { message, place } = found;
  const listed = reactionsWith(message, emoji).some((entry) => entry.userId === user.id);
  if (!listed && !allows(place, user.id, 'ADD_REACTIONS')) {
    return forbidden('You do not have permission to add reactions');
  }
  message.reactions = toggled(message, emoji, user, listed);
  world.messages.touch(message);
  const { id, channelId, serverId, isDirect, senderId, receiverId } = message;
  publishTo(world, place, listed ? 'MESSAGE_REACTION_REMOVE' : 'MESSAGE_REACTION_ADD', {
    messageId: id,
    reactionType: emoji,
    userId: user.id,
    userName: user.name,
    displayName: user.name,
    channelId,
    serverId,
    isDirect,
    senderId,
    receiverId,
  });
  return ok({ success: true, reactions: message.reactions });
}

const caller = (context: AuthedContext) =>
  context.world.users.get(context.userId) as UserRecord;

export const messageRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: '/send_message',
    handle: authed((context) => {
      const sender = caller(context);
      const fault = takeSendFault(context.world.messages.sendFaults, sender.id);
      if (fault?.mode === 'rate-limit') return rateLimited(fault);
      return afterSend(fault, sendMessage(context, sender));
    }),
  },
  {
    method: 'POST',
    path: '/update_message',
    handle: authed((context) => updateMessage(context.world, context.userId, context.body)),
  },
  {
    method: 'POST',
    path: '/delete_message',
    handle: authed((context) => deleteMessage(context.world, context.userId, context.body)),
  },
  {
    method: 'POST',
    path: '/message_react',
    handle: authed((context) => react(context.world, caller(context), context.body)),
  },
  {
    method: 'GET',
    path: '/api/messages/:channelId',
    handle: authed(({ world, params, userId, url }) => {
      const place = channelPlace(world, params.channelId, userId);
      return history(world, place, userId, url);
    }),
  },
  {
    method: 'GET',
    path: '/api/dm/:peerId',
    handle: authed(({ world, params, userId, url }) => {
      const place = directPlace(world, params.peerId, userId);
      return history(world, place, userId, url);
    }),
  },
  {
    method: 'GET',
    path: '/api/messages/:channelId/:messageId',
    handle: authed(({ world, params, userId }) => {
      const place = channelPlace(world, params.channelId, userId);
      return oneMessage(world, place, userId, params.messageId);
    }),
  },
  {
    method: 'GET',
    path: '/api/dm/:peerId/:messageId',
    handle: authed(({ world, params, userId }) => {
      const place = directPlace(world, params.peerId, userId);
      return oneMessage(world, place, userId, params.messageId);
    }),
  },
];
