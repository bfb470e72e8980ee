// Friends, friend requests, blocks and notes. Each change is told to both users (a block only to the
// blocker, with the friendship's end to the other), carrying the caller's nonce so its own
// optimistic copy can take the echo.
import { failure, forbidden, invalid, notFound, ok, type Reply } from '../http';
import { isId, newId } from '../ids';
import { authed, type AuthedContext, type Route } from '../routes';
import { seenActivity } from '../users/activity';
import { seenStatus, type UserRecord, type World } from '../world';
import type { FriendRequestRecord } from './store';

const DEFAULT_LIMIT = 25;
const MAX_LIMIT = 500;
const MAX_MESSAGE = 256;
const MAX_NOTE = 256;
const NONCE = /^[A-Za-z0-9_-]{1,64}$/;

function window(url: URL): { limit: number; offset: number } {
  const limit = Number(url.searchParams.get('limit'));
  const offset = Number(url.searchParams.get('offset'));
  return {
    limit: Number.isInteger(limit) && limit >= 1 ? Math.min(limit, MAX_LIMIT) : DEFAULT_LIMIT,
    offset: Number.isInteger(offset) && offset >= 0 ? offset : 0,
  };
}

const page = <T>(list: readonly T[], url: URL) => {
  const { limit, offset } = window(url);
  return list.slice(offset, offset + limit);
};

function nonceOf(value: unknown): string | null | undefined {
  if (value === undefined || value === null || value === '') return null;
  return typeof value === 'string' && NONCE.test(value) ? value : undefined;
}

const card = (user: UserRecord | undefined) => ({
  id: user?.id ?? '',
  name: user?.name ?? '',
  username: user?.username ?? '',
  avatarUrl: user?.avatarUrl ?? '',
});

function friendEntry(world: World, friendId: string, id: string, createdAt: string) {
  const friend = world.users.get(friendId);
  const status = friend ? seenStatus(friend) : { isOnline: false, statusType: 'offline' };
  return {
    id,
    userId: friendId,
    friendId,
    otherUserId: friendId,
    status: 'friends',
    createdAt,
    updatedAt: createdAt,
    ...status,
    ...(friend ? seenActivity(world, friend) : {}),
    lastSeen: friend?.lastSeen ?? '',
    profile: {
      ...card(friend),
      isOnline: status.isOnline,
      lastSeen: friend?.lastSeen ?? '',
      bio: friend?.bio ?? '',
      customStatus: friend?.customStatus ?? '',
    },
  };
}

function requestEntry(world: World, request: FriendRequestRecord) {
  return {
    ...request,
    status: 'pending',
    updatedAt: request.createdAt,
    sender: card(world.users.get(request.senderId)),
    receiver: card(world.users.get(request.receiverId)),
  };
}

/** The other user of a change: an existing user who is not the caller. */
function otherUser(world: World, userId: string, value: unknown): UserRecord | Reply {
  if (!isId(value)) return invalid('A valid user id is required');
  if (value === userId) return invalid('You cannot do that to yourself');
  return world.users.get(value) ?? notFound('User');
}

const isUser = (value: UserRecord | Reply): value is UserRecord => 'username' in value;

function tellBoth(world: World, a: string, b: string, event: string, payload: Record<string, unknown>): void {
  world.publish(a, event, structuredClone(payload));
  world.publish(b, event, structuredClone(payload));
}

function befriend(world: World, request: FriendRequestRecord, nonce: string | null): Reply {
  world.social.requests.delete(request.id);
  const createdAt = new Date().toISOString();
  const friendship = { id: newId(), userIds: [request.senderId, request.receiverId] as [string, string], createdAt };
  world.social.friendships.set(friendship.id, friendship);
  const told = { id: request.id, senderId: request.senderId, receiverId: request.receiverId, nonce };
  tellBoth(world, request.senderId, request.receiverId, 'FRIEND_REQUEST_ACCEPT', told);
  for (const [viewer, other] of [[request.senderId, request.receiverId], [request.receiverId, request.senderId]] as const) {
    const entry = friendEntry(world, other, friendship.id, createdAt);
    world.publish(viewer, 'FRIEND_ADD', {
      ...entry,
      userId: viewer,
      friendId: other,
      details: entry.profile,
      nonce,
    });
  }
  return ok({ success: true, friendship: friendEntry(world, request.senderId, friendship.id, createdAt) });
}

function addFriend({ world, userId, body }: AuthedContext): Reply {
  const other = otherUser(world, userId, body.friendId);
  if (!isUser(other)) return other;
  const nonce = nonceOf(body.nonce);
  if (nonce === undefined) return invalid('nonce must be 1 to 64 letters, digits, "_" or "-"');
  const message = body.message ?? '';
  if (typeof message !== 'string' || [...message].length > MAX_MESSAGE) {
    return invalid(`message must be text of at most ${MAX_MESSAGE} characters`);
  }
  const { social } = world;
  if (social.blockedEitherWay(userId, other.id)) return forbidden('You cannot send a friend request to this user');
  if (social.friendshipOf(userId, other.id)) return failure(409, 'You are already friends', 'already_friends');
  if (social.requestBetween(userId, other.id)) return failure(409, 'Friend request already sent', 'already_sent');
  const theirs = social.requestBetween(other.id, userId);
  if (theirs) return befriend(world, theirs, nonce);
  const request = { id: newId(), senderId: userId, receiverId: other.id, message, createdAt: new Date().toISOString() };
  social.requests.set(request.id, request);
  tellBoth(world, userId, other.id, 'FRIEND_REQUEST_CREATE', { ...requestEntry(world, request), nonce });
  return ok({ success: true, request: requestEntry(world, request) });
}

function answerRequest(accept: boolean) {
  return ({ world, userId, body }: AuthedContext): Reply => {
    const nonce = nonceOf(body.nonce);
    if (nonce === undefined) return invalid('nonce must be 1 to 64 letters, digits, "_" or "-"');
    if (!isId(body.senderId)) return invalid('A valid sender id is required');
    const request = world.social.requestBetween(body.senderId, userId);
    if (!request) return notFound('Friend request');
    if (accept) return befriend(world, request, nonce);
    world.social.requests.delete(request.id);
    const told = { id: request.id, senderId: request.senderId, receiverId: userId, nonce };
    tellBoth(world, request.senderId, userId, 'FRIEND_REQUEST_DECLINE', told);
    return ok({ success: true });
  };
}

function cancelRequest({ world, userId, body }: AuthedContext): Reply {
  if (!isId(body.receiverId)) return invalid('A valid receiver id is required');
  const request = world.social.requestBetween(userId, body.receiverId);
  if (!request) return notFound('Friend request');
  world.social.requests.delete(request.id);
  const told = { id: request.id, senderId: userId, receiverId: request.receiverId };
  tellBoth(world, userId, request.receiverId, 'FRIEND_REQUEST_DECLINE', told);
  return ok({ success: true });
}

function endFriendship(world: World, a: string, b: string, nonce: string | null): boolean {
  const friendship = world.social.friendshipOf(a, b);
  if (!friendship) return false;
  world.social.friendships.delete(friendship.id);
  world.publish(a, 'FRIEND_REMOVE', { id: friendship.id, userId: a, friendId: b, otherUserId: b, status: 'friends', nonce });
  world.publish(b, 'FRIEND_REMOVE', { id: friendship.id, userId: b, friendId: a, otherUserId: a, status: 'friends', nonce });
  return true;
}

function removeFriend({ world, userId, body }: AuthedContext): Reply {
  const nonce = nonceOf(body.nonce);
  if (nonce === undefined) return invalid('nonce must be 1 to 64 letters, digits, "_" or "-"');
  if (!isId(body.friendId)) return invalid('A valid friend id is required');
  return endFriendship(world, userId, body.friendId, nonce) ? ok({ success: true }) : notFound('Friendship');
}

function block({ world, userId, body }: AuthedContext): Reply {
  const other = otherUser(world, userId, body.userId);
  if (!isUser(other)) return other;
  const { social } = world;
  if (social.blockBy(userId, other.id)) return ok({ success: true });
  endFriendship(world, userId, other.id, null);
  for (const request of [social.requestBetween(userId, other.id), social.requestBetween(other.id, userId)]) {
    if (!request) continue;
    social.requests.delete(request.id);
    tellBoth(world, request.senderId, request.receiverId, 'FRIEND_REQUEST_DECLINE', {
      id: request.id,
      senderId: request.senderId,
      receiverId: request.receiverId,
    });
  }
  const createdAt = new Date().toISOString();
  social.blocks.set(newId(), { id: other.id, blockerId: userId, blockedId: other.id, createdAt });
  world.publish(userId, 'FRIEND_ADD', {
    id: other.id,
    userId,
    friendId: other.id,
    status: 'blocked',
    createdAt,
    updatedAt: createdAt,
  });
  return ok({ success: true });
}

function unblock({ world, userId, body }: AuthedContext): Reply {
  if (!isId(body.userId)) return invalid('A valid user id is required');
  const { social } = world;
  for (const [key, entry] of social.blocks) {
    if (entry.blockerId !== userId || entry.blockedId !== body.userId) continue;
    social.blocks.delete(key);
    world.publish(userId, 'FRIEND_REMOVE', { id: body.userId, userId, friendId: body.userId, status: 'blocked' });
    return ok({ success: true });
  }
  return notFound('Block');
}

function statusOf(world: World, userId: string, otherId: string): string {
  const { social } = world;
  if (otherId === userId) return 'self';
  if (social.blockBy(userId, otherId)) return 'blocked';
  if (social.blockBy(otherId, userId)) return 'blocked_by';
  if (social.friendshipOf(userId, otherId)) return 'friends';
  if (social.requestBetween(otherId, userId)) return 'pending';
  if (social.requestBetween(userId, otherId)) return 'sent';
  return 'none';
}

function note({ world, userId, params, body }: AuthedContext): Reply {
  const target = params.userId;
  if (!isId(target) || !world.users.has(target)) return notFound('User');
  const value = body.note ?? null;
  if (value !== null && (typeof value !== 'string' || [...value].length > MAX_NOTE)) {
    return invalid(`note must be text of at most ${MAX_NOTE} characters, or null`);
  }
  const kept = value === null || value.trim() === '' ? null : value.trim();
  world.social.setNote(userId, target, kept);
  world.publish(userId, 'USER_NOTE_UPDATE', { id: target, note: kept });
  return ok({ success: true, note: kept });
}

const get = (path: string, handle: (context: AuthedContext) => Reply): Route => ({ method: 'GET', path, handle: authed(handle) });
const post = (path: string, handle: (context: AuthedContext) => Reply): Route => ({ method: 'POST', path, handle: authed(handle) });

export const socialRoutes: readonly Route[] = [
  get('/friends/list', ({ world, userId, url }) => {
    const all = [...world.social.friendships.values()]
      .filter((friendship) => friendship.userIds.includes(userId))
      .map((friendship) => {
        const other = friendship.userIds[0] === userId ? friendship.userIds[1] : friendship.userIds[0];
        return friendEntry(world, other, friendship.id, friendship.createdAt);
      });
    return ok({ success: true, friends: page(all, url), total: all.length });
  }),
  get('/friends/requests', ({ world, userId, url }) => {
    const all = [...world.social.requests.values()].filter((r) => r.receiverId === userId).map((r) => requestEntry(world, r));
    return ok({ success: true, requests: page(all, url), total: all.length });
  }),
  get('/friends/sent-requests', ({ world, userId, url }) => {
    const all = [...world.social.requests.values()].filter((r) => r.senderId === userId).map((r) => requestEntry(world, r));
    return ok({ success: true, sent_requests: page(all, url), total: all.length });
  }),
  get('/friends/blocked', ({ world, userId, url }) => {
    const query = (url.searchParams.get('query') ?? '').toLowerCase();
    const all = [...world.social.blocks.values()]
      .filter((entry) => entry.blockerId === userId)
      .map((entry) => ({ ...card(world.users.get(entry.blockedId)), id: entry.blockedId, blockedAt: entry.createdAt }))
      .filter((entry) => `${entry.name} ${entry.username}`.toLowerCase().includes(query));
    return ok({ success: true, blockedUsers: page(all, url), count: all.length });
  }),
  get('/friends/search', ({ world, userId, url }) => {
    const query = (url.searchParams.get('query') ?? '').trim().toLowerCase();
    const all = query
      ? [...world.users.values()]
          .filter((user) => user.id !== userId && `${user.name} ${user.username}`.toLowerCase().includes(query))
          .map(card)
      : [];
    return ok({ success: true, users: page(all, url), total: all.length });
  }),
  get('/friends/status/:userId', ({ world, userId, params }) => {
    const other = params.userId as string;
    if (!isId(other)) return invalid('A valid user id is required');
    return ok({ success: true, status: statusOf(world, userId, other) });
  }),
  get('/friends/mutual/:userId', ({ world, userId, params }) => {
    const theirs = new Set(world.social.friendsOf(params.userId as string));
    const mutual = world.social.friendsOf(userId).filter((id) => theirs.has(id)).map((id) => card(world.users.get(id)));
    return ok({ success: true, mutual_friends: mutual });
  }),
  get('/friends/mutual-servers/:userId', ({ world, userId, params }) => {
    const other = params.userId as string;
    const mutual = world.servers
      .ofUser(userId)
      .filter((server) => server.members.includes(other))
      .map((server) => ({ id: server.id, name: server.name, icon: server.icon }));
    return ok({ success: true, mutual_servers: mutual });
  }),
  post('/friends/add', addFriend),
  post('/friends/requests/accept', answerRequest(true)),
  post('/friends/requests/reject', answerRequest(false)),
  post('/friends/requests/cancel', cancelRequest),
  post('/friends/remove', removeFriend),
  post('/friends/block', block),
  post('/friends/unblock', unblock),
  { method: 'PUT', path: '/api/users/notes/:userId', handle: authed(note) },
];
