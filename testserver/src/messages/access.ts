// Where a message lives and who may touch it: a channel of a server the caller belongs to, with the
// channel's rights, or the direct conversation of two existing users.
import { invalid, notFound, type Reply } from '../http';
import { isId } from '../ids';
import { may, type ServerRecord } from '../servers/store';
import type { World } from '../world';
import { directKey, type MessageRecord } from './store';

export type Place =
  | { kind: 'channel'; key: string; server: ServerRecord; channelId: string }
  | { kind: 'direct'; key: string; userIds: [string, string] };

/** The server holding the channel; outsiders learn nothing of either. */
export function channelPlace(world: World, channelId: unknown, userId: string): Place | Reply {
  if (!isId(channelId)) return invalid('A valid channel id is required');
  const server = world.servers
    .ofUser(userId)
    .find((entry) => entry.channels.some((channel) => channel.id === channelId));
  if (!server || !may(server, userId, 'VIEW_CHANNELS', channelId)) return notFound('Channel');
  return { kind: 'channel', key: channelId, server, channelId };
}

export function directPlace(world: World, peerId: unknown, userId: string): Place | Reply {
  if (!isId(peerId)) return invalid('A valid user id is required');
  if (!world.users.has(peerId)) return notFound('User');
  return { kind: 'direct', key: directKey(userId, peerId), userIds: [userId, peerId] };
}

/** The place of a stored message, as the caller reaches it. */
export function placeOf(world: World, message: MessageRecord, userId: string): Place | Reply {
  if (!message.isDirect) return channelPlace(world, message.channelId, userId);
  const peer = message.senderId === userId ? message.receiverId : message.senderId;
  if (peer === null || ![message.senderId, message.receiverId].includes(userId)) {
    return notFound('Message');
  }
  return directPlace(world, peer, userId);
}

/** Channel rights of the caller; a direct conversation allows its two users everything. */
export function allows(place: Place, userId: string, flag: Parameters<typeof may>[2]): boolean {
  return place.kind === 'direct' || may(place.server, userId, flag, place.channelId);
}

/** Who is told of a change: the members who see the channel, or both users. */
export function audienceOf(place: Place): string[] {
  if (place.kind === 'direct') return [...new Set(place.userIds)];
  return place.server.members.filter((member) =>
    may(place.server, member, 'VIEW_CHANNELS', place.channelId),
  );
}

export function publishTo(world: World, place: Place, event: string, payload: object): void {
  for (const userId of audienceOf(place)) {
    // A copy: later edits of the stored record must not reach events already sent.
    world.publish(userId, event, structuredClone(payload) as Record<string, unknown>);
  }
}
