// The caller's direct conversations, newest activity first, a page at a time: each with its peer
// and its last message. A conversation exists once a message was sent in it.
import { notFound, ok } from '../http';
import { isId } from '../ids';
import { directKey } from './store';
import { authed, type Route } from '../routes';
import type { World } from '../world';

const DEFAULT_LIMIT = 20;
const MAX_LIMIT = 100;

function pageNumber(value: string | null, fallback: number, max: number): number {
  const number = Number(value);
  return Number.isInteger(number) && number >= 1 ? Math.min(number, max) : fallback;
}

export function conversationsOf(world: World, userId: string) {
  return world.messages
    .directOf(userId)
    .map(({ key, peerId }) => ({ peer: world.users.get(peerId), last: world.messages.list(key).at(-1) }))
    .filter((entry) => entry.peer !== undefined && entry.last !== undefined)
    .filter((entry) => !world.social.isHidden(userId, entry.peer!.id, entry.last!.id))
    .map(({ peer, last }) => ({
      id: peer!.id,
      otherUserId: peer!.id,
      otherUser: { id: peer!.id, name: peer!.name, username: peer!.username, avatar: peer!.avatarUrl, isOnline: peer!.isOnline },
      lastMessageAt: last!.createdAt,
      lastMessageId: last!.id,
      lastMessageContent: last!.content,
      lastMessageAuthorId: last!.senderId,
    }))
    .sort((a, b) => Date.parse(b.lastMessageAt) - Date.parse(a.lastMessageAt));
}

export const conversationRoutes: readonly Route[] = [
  {
    // The conversation leaves the caller's list until a new message arrives; the peer keeps it.
    method: 'DELETE',
    path: '/api/dm/:peerId/conversation',
    handle: authed(({ world, userId, params }) => {
      const peerId = params.peerId as string;
      if (!isId(peerId) || !world.users.has(peerId)) return notFound('User');
      const last = world.messages.list(directKey(userId, peerId)).at(-1);
      if (last) world.social.hide(userId, peerId, last.id);
      world.publish(userId, 'DM_CONVERSATION_DELETE', { otherUserId: peerId });
      return ok({ success: true });
    }),
  },
  {
    method: 'GET',
    path: '/api/dm/conversations',
    handle: authed(({ world, userId, url }) => {
      const page = pageNumber(url.searchParams.get('page'), 1, Number.MAX_SAFE_INTEGER);
      const limit = pageNumber(url.searchParams.get('limit'), DEFAULT_LIMIT, MAX_LIMIT);
      const all = conversationsOf(world, userId);
      return ok({ success: true, conversations: all.slice((page - 1) * limit, page * limit), page, limit, total: all.length });
    }),
  },
];
