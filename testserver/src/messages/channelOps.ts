// Channel message operations beyond a plain send: slow mode, pins, forwarding and bulk deletes.
// Every one checks the caller's rights in that channel itself.
import { failure, forbidden, invalid, isReply, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import { authed, type AuthedContext, type Route } from '../routes';
import { may } from '../servers/store';
import type { UserRecord, World } from '../world';
import { allows, channelPlace, publishTo, type Place } from './access';
import { newMessage } from './record';
import type { MessageRecord } from './store';
import { noteNewMessage } from './unread';

const MAX_BULK = 100;

/** Whole seconds the sender still waits in the channel's slow mode; 0 when free to send. */
export function slowModeWait(world: World, place: Place, senderId: string, now: number): number {
  if (place.kind !== 'channel') return 0;
  const channel = place.server.channels.find((entry) => entry.id === place.channelId);
  const seconds = channel?.slowModeSeconds ?? 0;
  if (seconds <= 0) return 0;
  const { server, channelId } = place;
  if (may(server, senderId, 'BYPASS_SLOWMODE', channelId) || may(server, senderId, 'MANAGE_CHANNELS', channelId)) return 0;
  const messages = world.messages.list(place.key);
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const message = messages[index]!;
    if (message.senderId !== senderId) continue;
    const left = Date.parse(message.createdAt) + seconds * 1000 - now;
    return left > 0 ? Math.ceil(left / 1000) : 0;
  }
  return 0;
}

export function slowModeRefusal(retryAfter: number): Reply {
  const reply = failure(429, 'Slowmode is active', 'slowmode_active', { 'Retry-After': String(retryAfter) });
  return { ...reply, body: { ...(reply.body as Record<string, unknown>), retryAfter } };
}

function moderated(world: World, channelId: unknown, userId: string): Extract<Place, { kind: 'channel' }> | Reply {
  const place = channelPlace(world, channelId, userId);
  if (isReply(place)) return place;
  if (place.kind !== 'channel') return notFound('Channel');
  const { server } = place;
  if (!may(server, userId, 'MANAGE_MESSAGES', place.channelId) && !may(server, userId, 'MANAGE_CHANNELS', place.channelId)) {
    return forbidden('You do not have permission to manage messages in this channel');
  }
  return place;
}

function messageIn(world: World, place: Place, messageId: unknown): MessageRecord | undefined {
  const message = isId(messageId) ? world.messages.get(messageId) : undefined;
  return message && message.channelId === place.key ? message : undefined;
}

function setPinned(context: AuthedContext, pinned: boolean): Reply {
  const { world, params, userId } = context;
  const place = moderated(world, params.channelId, userId);
  if (isReply(place)) return place;
  const message = messageIn(world, place, params.messageId);
  if (!message) return notFound('Message');
  message.isPinned = pinned;
  message.updatedAt = new Date().toISOString();
  world.messages.touch(message);
  publishTo(world, place, 'MESSAGE_UPDATE', message);
  return ok({ success: true, pinned });
}

function forward(context: AuthedContext, sender: UserRecord): Reply {
  const { world, params, body, userId } = context;
  const source = channelPlace(world, params.channelId, userId);
  if (isReply(source)) return source;
  if (!allows(source, userId, 'READ_MESSAGE_HISTORY')) return forbidden('You do not have permission to read this channel');
  const original = messageIn(world, source, params.messageId);
  if (!original) return notFound('Message');
  if (body.targetChannelId === params.channelId) return invalid("Can't forward to the same channel");
  const target = channelPlace(world, body.targetChannelId, userId);
  if (isReply(target)) return target;
  if (!allows(target, userId, 'SEND_MESSAGES')) return forbidden('You do not have permission to send messages in this channel');
  const createdAt = world.messages.nextTime(target.key, Date.now());
  const copy: MessageRecord = {
    ...newMessage(target, sender, createdAt, {
      content: original.content,
      replyToId: null,
      attachmentIds: [],
      stickerIds: [],
      externalStickers: [],
      nonce: null,
    }),
    attachments: original.attachments,
    forwardedFrom: {
      authorName: original.senderName,
      channelId: original.channelId,
      serverId: original.serverId,
      messageId: original.id,
    },
  };
  world.messages.add([copy]);
  publishTo(world, target, 'MESSAGE_CREATE', copy);
  if (target.kind === 'channel') noteNewMessage(world, target.server, target.channelId, sender.id);
  return ok({ success: true, id: copy.id, message: copy });
}

function bulkDelete(context: AuthedContext): Reply {
  const { world, params, body, userId } = context;
  const place = moderated(world, params.channelId, userId);
  if (isReply(place)) return place;
  const ids = body.messageIds;
  if (!Array.isArray(ids) || ids.length === 0 || ids.length > MAX_BULK || !ids.every(isId)) {
    return invalid(`messageIds must be a list of 1 to ${MAX_BULK} message ids`);
  }
  const found = ids.map((id) => messageIn(world, place, id)).filter((m): m is MessageRecord => m !== undefined);
  for (const message of found) {
    world.messages.remove(message);
    const { id, channelId, serverId, isDirect, senderId, receiverId } = message;
    publishTo(world, place, 'MESSAGE_DELETE', { id, channelId, serverId, isDirect, senderId, receiverId });
  }
  return ok({ success: true, deleted: found.length });
}

const caller = (context: AuthedContext) => context.world.users.get(context.userId) as UserRecord;

export const channelMessageRoutes: readonly Route[] = [
  { method: 'PUT', path: '/api/channels/:channelId/pins/:messageId', handle: authed((context) => setPinned(context, true)) },
  { method: 'DELETE', path: '/api/channels/:channelId/pins/:messageId', handle: authed((context) => setPinned(context, false)) },
  {
    method: 'POST',
    path: '/api/channels/:channelId/messages/:messageId/forward',
    handle: authed((context) => forward(context, caller(context))),
  },
  { method: 'DELETE', path: '/api/channels/:channelId/messages/bulk', handle: authed(bulkDelete) },
];
