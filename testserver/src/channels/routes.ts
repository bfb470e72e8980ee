// Channel and unread REST operations. Rights are checked here; realtime echoes carry the caller's
// nonce. Unread counts are the server's own: the message domain raises them as messages arrive
// (messages/unread.ts); an acknowledgement here zeroes them, telling every connection of the reader.
import { invalid, isReply, notFound, ok, type Reply } from '../http';
import { isId, newId } from '../ids';
import { authed, nonceOf, type JsonObject, type Route } from '../routes';
import { callerServer, toMembers, type Need } from '../servers/access';
import { unreadOf, type ChannelRecord } from '../servers/store';
import type { World } from '../world';

const MAX_NAME = 100;
const MAX_SLOW_MODE = 21_600;
const NAME_RULE = `A channel name of 1 to ${MAX_NAME} characters is required`;
const CHANNEL_TYPES = new Set(['text', 'voice', 'video', 'announcement', 'forum', 'calendar', 'tasks']);

export const MANAGE_CHANNELS: Need = {
  right: 'MANAGE_CHANNELS',
  refusal: 'You do not have permission to manage channels',
};

/** A trimmed name of 1 to 100 characters, or null. */
export function nameOf(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const name = value.trim();
  return name.length >= 1 && name.length <= MAX_NAME ? name : null;
}

export function channelOut(channel: ChannelRecord) {
  const { overwrites: _o, ...fields } = channel;
  return fields;
}

/** The caller's nonce as a field of an echo; no field without one. */
export function nonceField(body: JsonObject): { nonce?: string } {
  const nonce = nonceOf(body);
  return nonce ? { nonce } : {};
}

function channelOfCaller(world: World, body: JsonObject, userId: string) {
  const server = callerServer(world, body.serverId, userId, MANAGE_CHANNELS);
  if (isReply(server)) return server;
  const channel = isId(body.channelId)
    ? server.channels.find((entry) => entry.id === body.channelId)
    : undefined;
  if (!channel) return notFound('Channel');
  return { server, channel };
}

function serverOfChannel(world: World, channelId: string, userId: string) {
  return world.servers
    .ofUser(userId)
    .find((server) => server.channels.some((channel) => channel.id === channelId));
}

/** Zeroes the reader's count; every connection of the reader shows the server's new count. */
function markRead(world: World, userId: string, body: JsonObject): Reply {
  if (!isId(body.channelId)) return invalid('channelId is required');
  const server = serverOfChannel(world, body.channelId, userId);
  if (!server) return notFound('Channel');
  unreadOf(server, userId).delete(body.channelId);
  world.publish(userId, 'UNREAD_COUNT_UPDATE', {
    channelId: body.channelId,
    serverId: server.id,
    count: 0,
  });
  return ok({ success: true });
}

/**
 * Marks a channel unread from a message on: the reader's count becomes the messages after the
 * read point (the message itself when `beforeMessage`), and every connection of the reader hears
 * the manual acknowledgement.
 */
function markUnread(world: World, userId: string, body: JsonObject): Reply {
  if (!isId(body.channelId) || !isId(body.messageId)) return invalid('channelId and messageId are required');
  const server = serverOfChannel(world, body.channelId, userId);
  if (!server) return notFound('Channel');
  const messages = world.messages.list(body.channelId);
  const index = messages.findIndex((message) => message.id === body.messageId);
  if (index < 0) return notFound('Message');
  const unread = messages.length - index - (body.beforeMessage === true ? 0 : 1);
  const count = Math.max(1, unread);
  unreadOf(server, userId).set(body.channelId, count);
  world.publish(userId, 'MESSAGE_ACK', {
    channelId: body.channelId,
    messageId: body.messageId,
    userId,
    isDm: false,
    manual: true,
    serverId: server.id,
  });
  return ok({ success: true });
}

export const channelRoutes: readonly Route[] = [
  {
    method: 'GET',
    path: '/servers/:serverId/channels',
    handle: authed(({ params, world, userId }) => {
      const server = callerServer(world, params.serverId, userId);
      if (isReply(server)) return server;
      return ok({ success: true, channels: server.channels.map(channelOut) });
    }),
  },
  {
    method: 'POST',
    path: '/create_channel',
    handle: authed((context) => {
      const { body, userId } = context;
      const server = callerServer(context.world, body.serverId, userId, MANAGE_CHANNELS);
      if (isReply(server)) return server;
      const name = nameOf(body.name);
      if (!name) return invalid(NAME_RULE);
      if (typeof body.type !== 'string' || !CHANNEL_TYPES.has(body.type)) {
        return invalid('Unknown channel type');
      }
      const now = new Date().toISOString();
      const channel: ChannelRecord = {
        id: newId(),
        serverId: server.id,
        categoryId: null,
        name,
        type: body.type,
        position: server.channels.length,
        createdAt: now,
        updatedAt: now,
        overwrites: [],
      };
      server.channels.push(channel);
      toMembers(context.world, server, 'CHANNEL_CREATE', {
        ...channelOut(channel),
        ...nonceField(body),
      });
      return ok({ success: true, channel: channelOut(channel) });
    }),
  },
  {
    method: 'POST',
    path: '/update_channel',
    handle: authed((context) => {
      const { body } = context;
      const found = channelOfCaller(context.world, body, context.userId);
      if (isReply(found)) return found;
      if ('name' in body) {
        const name = nameOf(body.name);
        if (!name) return invalid(NAME_RULE);
        found.channel.name = name;
      }
      if ('slowModeSeconds' in body) {
        const seconds = body.slowModeSeconds;
        if (!Number.isInteger(seconds) || (seconds as number) < 0 || (seconds as number) > MAX_SLOW_MODE) {
          return invalid(`slowModeSeconds must be whole seconds from 0 to ${MAX_SLOW_MODE}`);
        }
        found.channel.slowModeSeconds = seconds as number;
      }
      found.channel.updatedAt = new Date().toISOString();
      toMembers(context.world, found.server, 'CHANNEL_UPDATE', {
        ...channelOut(found.channel),
        ...nonceField(body),
      });
      return ok({ success: true, channel: channelOut(found.channel) });
    }),
  },
  {
    method: 'POST',
    path: '/delete_channel',
    handle: authed((context) => {
      const { body } = context;
      const found = channelOfCaller(context.world, body, context.userId);
      if (isReply(found)) return found;
      const { server, channel } = found;
      server.channels = server.channels.filter((entry) => entry.id !== channel.id);
      for (const own of server.unread.values()) own.delete(channel.id);
      toMembers(context.world, server, 'CHANNEL_DELETE', {
        id: channel.id,
        serverId: server.id,
        ...nonceField(body),
      });
      return ok({ success: true });
    }),
  },
  {
    method: 'POST',
    path: '/api/unread/mark-read',
    handle: authed((context) => markRead(context.world, context.userId, context.body)),
  },
  {
    method: 'POST',
    path: '/api/unread/ack',
    handle: authed((context) => {
      const { body } = context;
      // Direct conversations have no server-side counts here yet.
      if (body.isDm === true) return ok({ success: true });
      if (body.manual === true) return markUnread(context.world, context.userId, body);
      return markRead(context.world, context.userId, body);
    }),
  },
  {
    method: 'GET',
    path: '/api/unread/channel/:channelId',
    handle: authed(({ params, world, userId }) => {
      const server = serverOfChannel(world, params.channelId as string, userId);
      if (!server) return notFound('Channel');
      return ok({ count: unreadOf(server, userId).get(params.channelId as string) ?? 0 });
    }),
  },
];
