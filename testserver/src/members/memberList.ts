// Members of a server: REST pages, moderation, and the grouped member-list window the gateway
// sends and keeps current for the ranges a client subscribed to.
import { CONTROL_PREFIX } from '../control';
import type { ClientMessageHandler } from '../gateway/gateway';
import { forbidden, invalid, isReply, notFound, ok } from '../http';
import { isId } from '../ids';
import { authed, isJsonObject, type AuthedContext, type JsonObject, type Route } from '../routes';
import { callerServer, memberServer, type Need } from '../servers/access';
import type { ServerRecord } from '../servers/store';
import { seenStatus, type UserRecord, type World } from '../world';

const MAX_PAGE_SIZE = 100;
const MAX_SEED = 10_000;

function usersOf(world: World, server: ServerRecord): UserRecord[] {
  return server.members
    .map((id) => world.users.get(id))
    .filter((user): user is UserRecord => user !== undefined);
}

const byName = (a: UserRecord, b: UserRecord) =>
  a.name.toLowerCase() < b.name.toLowerCase() ? -1 : a.name.toLowerCase() > b.name.toLowerCase() ? 1 : 0;

function memberEntry(server: ServerRecord, user: UserRecord) {
  return {
    id: user.id,
    name: user.name,
    nickname: server.nicknames.get(user.id) ?? null,
    username: user.username,
    avatarUrl: user.avatarUrl,
    isOnline: user.isOnline,
    isBot: user.isBot,
    isOwner: server.ownerId === user.id,
    isAdmin: server.additional_admins.includes(user.id),
    customRoleIds: [...(server.memberRoles.get(user.id) ?? [])],
    statusType: seenStatus(user).statusType,
  };
}

/** The whole grouped list: the online heading and members, then the offline ones, by name. */
export function memberListOf(world: World, server: ServerRecord) {
  const users = usersOf(world, server).sort(byName);
  const online = users.filter((user) => user.isOnline);
  const offline = users.filter((user) => !user.isOnline);
  const entry = (user: UserRecord) => ({
    type: 'member' as const,
    id: user.id,
    name: user.name,
    nickname: server.nicknames.get(user.id) ?? '',
    avatarUrl: user.avatarUrl,
    isOnline: user.isOnline,
    isBot: user.isBot,
    roles: [],
    statusType: seenStatus(user).statusType,
  });
  const groups = [
    { id: '__online__', name: 'Online', count: online.length },
    { id: '__offline__', name: 'Offline', count: offline.length },
  ];
  const items = [
    { type: 'group' as const, ...groups[0] },
    ...online.map(entry),
    { type: 'group' as const, ...groups[1] },
    ...offline.map(entry),
  ];
  return { items, groups, memberCount: users.length, onlineCount: online.length };
}

function windowOf(world: World, server: ServerRecord, start: number, end: number) {
  const list = memberListOf(world, server);
  return {
    serverId: server.id,
    items: list.items.slice(start, end + 1),
    totalItems: list.items.length,
    groups: list.groups,
    memberCount: list.memberCount,
    onlineCount: list.onlineCount,
  };
}

function rangeOf(payload: JsonObject): { start: number; end: number } | null {
  const { rangeStart, rangeEnd } = payload;
  if (!Number.isInteger(rangeStart) || !Number.isInteger(rangeEnd)) return null;
  const start = rangeStart as number;
  const end = rangeEnd as number;
  return start >= 0 && end >= start && end - start <= MAX_SEED ? { start, end } : null;
}

/** Who subscribed to which server's list: user id to server id. */
const subscriptionsOf = new WeakMap<World, Map<string, string>>();

function subscriptions(world: World): Map<string, string> {
  let found = subscriptionsOf.get(world);
  if (!found) {
    found = new Map();
    subscriptionsOf.set(world, found);
  }
  return found;
}

/** The gateway messages of the member list; each answers only members of the server. */
export function memberListHandlers(world: World): Map<string, ClientMessageHandler> {
  const server = (userId: string, payload: JsonObject) =>
    memberServer(world, payload.serverId, userId);
  return new Map<string, ClientMessageHandler>([
    [
      'REQUEST_MEMBER_LIST',
      (userId, payload, reply) => {
        const found = server(userId, payload);
        const range = rangeOf(payload);
        if (!found || !range) {
          reply('MEMBER_LIST_DATA', { serverId: payload.serverId, error: 'Invalid request' });
          return;
        }
        reply('MEMBER_LIST_DATA', windowOf(world, found, range.start, range.end));
      },
    ],
    [
      'MEMBER_LIST_SUBSCRIBE',
      (userId, payload) => {
        const found = server(userId, payload);
        if (found && rangeOf(payload)) subscriptions(world).set(userId, found.id);
      },
    ],
    [
      'MEMBER_LIST_UNSUBSCRIBE',
      (userId, payload) => {
        if (subscriptions(world).get(userId) === payload.serverId) subscriptions(world).delete(userId);
      },
    ],
  ]);
}

/** A user came online or went offline: subscribers of a list that holds the user are told. */
export function setPresence(world: World, userId: string, isOnline: boolean): void {
  const user = world.users.get(userId);
  if (!user || user.isOnline === isOnline) return;
  user.isOnline = isOnline;
  user.statusType = isOnline ? 'online' : 'offline';
  for (const [subscriber, serverId] of subscriptions(world)) {
    const server = world.servers.servers.get(serverId);
    if (!server?.members.includes(userId)) continue;
    world.publish(subscriber, 'PRESENCE_UPDATE', {
      userId,
      isOnline,
      serverId,
      statusType: seenStatus(user).statusType,
    });
  }
}

const BAN_MEMBERS: Need = {
  right: 'BAN_MEMBERS',
  refusal: 'You do not have permission to do that',
};

/** The caller's server and the member a ban or unban names, when the caller may. */
function banTarget(context: AuthedContext) {
  const { body, userId } = context;
  const server = callerServer(context.world, body.server_id, userId, BAN_MEMBERS);
  if (isReply(server)) return server;
  if (!isId(body.user_id)) return invalid('user_id is required');
  if (body.user_id === server.ownerId || body.user_id === userId) {
    return forbidden('This member cannot be removed');
  }
  return { server, target: body.user_id };
}

/** The banned member is gone: the rest and the member are told, and every subscribed list. */
function banish(world: World, server: ServerRecord, target: string) {
  const wasMember = server.members.includes(target);
  world.servers.removeMember(server, target);
  if (!wasMember) return;
  for (const member of [...server.members, target]) {
    world.publish(member, 'SERVER_MEMBER_BAN', { serverId: server.id, userId: target });
  }
  for (const [subscriber, serverId] of subscriptions(world)) {
    if (serverId !== server.id) continue;
    world.publish(subscriber, 'MEMBER_LIST_UPDATE', {
      serverId,
      type: 'remove',
      member: { id: target },
    });
  }
}

export const memberRoutes: readonly Route[] = [
  {
    method: 'GET',
    path: '/api/servers/:serverId/members',
    handle: authed(({ params, url, world, userId }) => {
      const server = callerServer(world, params.serverId, userId);
      if (isReply(server)) return server;
      const page = Math.max(1, Number.parseInt(url.searchParams.get('page') ?? '1', 10) || 1);
      const limit = Math.min(
        MAX_PAGE_SIZE,
        Math.max(1, Number.parseInt(url.searchParams.get('limit') ?? '10', 10) || 10),
      );
      const search = (url.searchParams.get('search') ?? '').toLowerCase();
      const matching = usersOf(world, server)
        .sort(byName)
        .filter(
          (user) =>
            search === '' ||
            user.name.toLowerCase().includes(search) ||
            user.username.toLowerCase().includes(search) ||
            (server.nicknames.get(user.id) ?? '').toLowerCase().includes(search),
        );
      const totalPages = Math.max(1, Math.ceil(matching.length / limit));
      return ok({
        success: true,
        data: {
          members: matching.slice((page - 1) * limit, page * limit).map((u) => memberEntry(server, u)),
          pagination: { page, totalPages, total: matching.length, hasNext: page < totalPages },
        },
      });
    }),
  },
  {
    method: 'POST',
    path: '/ban_member',
    handle: authed((context) => {
      const found = banTarget(context);
      if (isReply(found)) return found;
      if (!found.server.banned_users.includes(found.target)) found.server.banned_users.push(found.target);
      banish(context.world, found.server, found.target);
      return ok({ success: true });
    }),
  },
  {
    method: 'POST',
    path: '/unban_member',
    handle: authed((context) => {
      const found = banTarget(context);
      if (isReply(found)) return found;
      found.server.banned_users = found.server.banned_users.filter((id) => id !== found.target);
      return ok({ success: true });
    }),
  },
];

/** Control calls for tests: fill a server with members, and move a user's presence. */
export const memberControlRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}members/seed`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const fields = body;
      const server = isId(fields.serverId) ? world.servers.servers.get(fields.serverId) : undefined;
      if (!server) return notFound('Server');
      const count = fields.count;
      if (!Number.isInteger(count) || (count as number) < 1 || (count as number) > MAX_SEED) {
        return invalid(`count must be 1 to ${MAX_SEED}`);
      }
      const online = Number.isInteger(fields.online) ? (fields.online as number) : 0;
      const ids: string[] = [];
      for (let i = 0; i < (count as number); i += 1) {
        const tag = String(i).padStart(4, '0');
        const user = world.addUser({
          username: `member${tag}_${server.id.slice(0, 6)}`,
          email: `member${tag}.${server.id}@example.invalid`,
          name: `Member ${tag}`,
        });
        user.isOnline = i < online;
        user.statusType = user.isOnline ? 'online' : 'offline';
        server.members.push(user.id);
        ids.push(user.id);
      }
      return ok({ success: true, userIds: ids });
    },
  },
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}members/presence`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const fields = body;
      if (!isId(fields.userId) || typeof fields.isOnline !== 'boolean') {
        return invalid('userId and isOnline are required');
      }
      setPresence(world, fields.userId, fields.isOnline);
      return ok({ success: true });
    },
  },
];
