// Server REST operations. Every operation checks the caller's rights itself; the realtime echoes
// carry the caller's nonce so its client can recognise its own change.
import { CONTROL_PREFIX } from '../control';
import { failure, forbidden, invalid, isReply, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import {
  authed,
  isJsonObject,
  nonceOf,
  type AuthedContext,
  type JsonObject,
  type Route,
} from '../routes';
import type { World } from '../world';
import { callerServer, toMembers, type Need } from './access';
import {
  inviteExpired,
  publicServer,
  serverEntry,
  type RoleRecord,
  type ServerRecord,
} from './store';

const INVITE = /^[A-Za-z0-9]{1,32}$/;
const PERMISSION_TEXT = /^\d{1,13}$/;
const MAX_NAME = 100;
const MAX_DESCRIPTION = 1000;
const MAX_URL = 2048;

const MANAGE_SERVER: Need = {
  right: 'MANAGE_SERVER',
  refusal: 'You do not have permission to manage this server',
};
const KICK_MEMBERS: Need = {
  right: 'KICK_MEMBERS',
  refusal: 'You do not have permission to remove members',
};
const CREATE_INVITE: Need = {
  right: 'CREATE_INVITE',
  refusal: 'You do not have permission to create invites',
};

/** The caller's server named by server_id; here a malformed id is refused as such. */
function namedServer(
  context: AuthedContext,
  serverId: unknown,
  need?: Need,
): ServerRecord | Reply {
  if (!isId(serverId)) return invalid('server_id is required');
  return callerServer(context.world, serverId, context.userId, need);
}

function nameOf(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const name = value.trim();
  return name.length >= 1 && name.length <= MAX_NAME ? name : null;
}

function imageOf(value: unknown): string | null | undefined {
  if (value === null || value === undefined || value === '') return null;
  if (typeof value !== 'string' || value.length > MAX_URL) return undefined;
  return /^https?:\/\//i.test(value) ? value : undefined;
}

function inviteAnswer(server: ServerRecord) {
  return {
    invite_code: server.inviteCode,
    invite_code_expires: server.inviteCodeExpires,
    invite_link: `/invite/${server.inviteCode}`,
  };
}

type Changes = Partial<Pick<ServerRecord, 'name' | 'description' | 'icon' | 'banner' | 'type'>>;

function changesOf(body: JsonObject): Changes | string {
  const changes: Changes = {};
  if ('name' in body) {
    const name = nameOf(body.name);
    if (name === null) return `name must be 1 to ${MAX_NAME} characters`;
    changes.name = name;
  }
  if ('description' in body) {
    if (typeof body.description !== 'string' || body.description.length > MAX_DESCRIPTION) {
      return `description must be text of at most ${MAX_DESCRIPTION} characters`;
    }
    changes.description = body.description;
  }
  if ('type' in body) {
    if (body.type !== 'public' && body.type !== 'private') return 'type must be public or private';
    changes.type = body.type;
  }
  for (const key of ['icon', 'banner'] as const) {
    if (!(key in body)) continue;
    const image = imageOf(body[key]);
    if (image === undefined) return `${key} must be an http or https address`;
    if (key === 'icon') changes.icon = image;
    else changes.banner = image ?? '';
  }
  return changes;
}

function join(world: World, server: ServerRecord, userId: string): Reply {
  if (server.banned_users.includes(userId)) {
    return failure(403, 'You are banned from this server', 'user_banned');
  }
  if (server.members.includes(userId)) {
    return failure(409, 'You are already a member of this server', 'already_member');
  }
  server.members.push(userId);
  toMembers(world, server, 'SERVER_MEMBER_ADD', { serverId: server.id, userId });
  return ok({
    success: true,
    message: 'Joined the server',
    server_id: server.id,
    server_name: server.name,
    server_ready: serverEntry(server, userId),
  });
}

export const serverRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: '/create_server',
    handle: authed((context) => {
      const { body, userId } = context;
      const name = nameOf(body.name);
      if (name === null) return invalid(`name must be 1 to ${MAX_NAME} characters`);
      const changes = changesOf({ ...body, name });
      if (typeof changes === 'string') return invalid(changes);
      const server = context.world.servers.create(userId, {
        name,
        description: changes.description ?? '',
        type: changes.type ?? 'public',
        icon: changes.icon ?? null,
      });
      const entry = serverEntry(server, userId);
      context.world.publish(userId, 'SERVER_CREATE', publicServer(server));
      // The creator's other clients (and this one, when the call came from elsewhere) hydrate it.
      context.world.publish(userId, 'SERVER_READY', { serverId: server.id, serverEntry: entry });
      return ok(
        {
          success: true,
          server_id: server.id,
          ...inviteAnswer(server),
          server_ready: entry,
        },
        201,
      );
    }),
  },
  {
    method: 'POST',
    path: '/update_server',
    handle: authed((context) => {
      const { body } = context;
      const server = namedServer(context, body.server_id, MANAGE_SERVER);
      if (isReply(server)) return server;
      const { server_id: _id, nonce: _nonce, ...fields } = body;
      const changes = changesOf(fields);
      if (typeof changes === 'string') return invalid(changes);
      Object.assign(server, changes, { updatedAt: new Date().toISOString() });
      toMembers(context.world, server, 'SERVER_UPDATE', {
        ...publicServer(server),
        nonce: nonceOf(body),
      });
      return ok({ success: true, server: publicServer(server) });
    }),
  },
  {
    method: 'POST',
    path: '/delete_server',
    handle: authed((context) => {
      const { body, userId } = context;
      const server = namedServer(context, body.server_id);
      if (isReply(server)) return server;
      if (server.ownerId !== userId) return forbidden('Only the owner can delete this server');
      context.world.servers.servers.delete(server.id);
      toMembers(context.world, server, 'SERVER_DELETE', { id: server.id, nonce: nonceOf(body) });
      return ok({ success: true });
    }),
  },
  {
    method: 'POST',
    path: '/join_server_by_invite',
    handle: authed((context) => {
      const { body, userId } = context;
      const { servers } = context.world.servers;
      if (body.join_type === 'server_id') {
        if (!isId(body.server_id)) return invalid('server_id is required');
        const server = servers.get(body.server_id);
        if (!server) return failure(404, 'Server not found', 'server_not_found');
        if (server.type !== 'public' && !server.members.includes(userId)) {
          return failure(403, 'This server is private', 'server_not_public');
        }
        return join(context.world, server, userId);
      }
      if (typeof body.invite_code !== 'string' || !INVITE.test(body.invite_code)) {
        return invalid('invite_code is required');
      }
      const server = context.world.servers.byInviteCode(body.invite_code);
      if (!server) return failure(404, 'This invite is invalid', 'invite_code_not_found');
      if (inviteExpired(server)) return failure(410, 'This invite has expired', 'invite_code_expired');
      return join(context.world, server, userId);
    }),
  },
  {
    method: 'POST',
    path: '/leave_server',
    handle: authed((context) => {
      const { body, userId } = context;
      const server = namedServer(context, body.server_id);
      if (isReply(server)) return server;
      if (server.ownerId === userId) {
        return failure(400, 'The owner cannot leave the server', 'owner_cannot_leave');
      }
      context.world.servers.removeMember(server, userId);
      toMembers(context.world, server, 'SERVER_MEMBER_REMOVE', { serverId: server.id, userId });
      return ok({ success: true, message: 'Successfully left the server' });
    }),
  },
  {
    method: 'POST',
    path: '/remove_member',
    handle: authed((context) => {
      const { body, userId } = context;
      const server = namedServer(context, body.server_id, KICK_MEMBERS);
      if (isReply(server)) return server;
      const target = body.user_id;
      if (!isId(target) || !server.members.includes(target)) return notFound('Member');
      if (target === server.ownerId || target === userId) {
        return forbidden('This member cannot be removed');
      }
      context.world.servers.removeMember(server, target);
      context.world.publish(target, 'SERVER_MEMBER_KICK', {
        userId: target,
        serverId: server.id,
        serverName: server.name,
      });
      toMembers(context.world, server, 'SERVER_MEMBER_REMOVE', {
        serverId: server.id,
        userId: target,
      });
      return ok({ success: true, message: 'Member removed successfully' });
    }),
  },
  {
    method: 'GET',
    path: '/get_invite_code',
    handle: authed((context) => {
      const server = namedServer(context, context.url.searchParams.get('server_id'), CREATE_INVITE);
      if (isReply(server)) return server;
      if (server.inviteCode === '') return ok({ success: true, has_invite_code: false });
      return ok({
        success: true,
        has_invite_code: true,
        ...inviteAnswer(server),
        is_expired: inviteExpired(server),
      });
    }),
  },
  {
    method: 'POST',
    path: '/refresh_invite_code',
    handle: authed((context) => {
      const server = namedServer(context, context.body.server_id, CREATE_INVITE);
      if (isReply(server)) return server;
      context.world.servers.refreshInvite(server);
      return ok({ success: true, ...inviteAnswer(server) });
    }),
  },
  {
    method: 'GET',
    path: '/discover/server/:serverId',
    handle: authed(({ params, world, userId }) => {
      const server = isId(params.serverId) ? world.servers.servers.get(params.serverId) : undefined;
      if (!server || (server.type !== 'public' && !server.members.includes(userId))) {
        return notFound('Server');
      }
      return ok(publicServer(server));
    }),
  },
];

function roleOf(value: unknown): RoleRecord | null {
  if (!isJsonObject(value) || !isId(value.id)) return null;
  const permissions = String(value.permissions ?? '0');
  if (!PERMISSION_TEXT.test(permissions)) return null;
  return {
    id: value.id,
    name: typeof value.name === 'string' ? value.name : 'role',
    color: typeof value.color === 'string' ? value.color : '',
    position: Number.isInteger(value.position) ? (value.position as number) : 0,
    hoist: value.hoist === true,
    permissions,
  };
}

function controlServer(world: World, body: unknown): ServerRecord | Reply {
  if (!isJsonObject(body)) return invalid('Expected a JSON object');
  const server = isId(body.serverId) ? world.servers.servers.get(body.serverId) : undefined;
  return server ?? notFound('Server');
}

/** Control calls for tests: a server's roles, a member's unread counts and an invite's expiry. */
export const serverControlRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}servers/invite-expiry`,
    handle({ body, world }) {
      const server = controlServer(world, body);
      if (isReply(server)) return server;
      const { expiresAt } = body as JsonObject;
      if (expiresAt !== null && (typeof expiresAt !== 'string' || Number.isNaN(Date.parse(expiresAt)))) {
        return invalid('expiresAt must be a date or null');
      }
      server.inviteCodeExpires = expiresAt === null ? null : new Date(expiresAt as string).toISOString();
      return ok({ success: true });
    },
  },
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}servers/roles`,
    handle({ body, world }) {
      const server = controlServer(world, body);
      if (isReply(server)) return server;
      const { roles, memberRoles } = body as JsonObject;
      if (!Array.isArray(roles) || !isJsonObject(memberRoles)) {
        return invalid('roles must be a list and memberRoles an object');
      }
      const parsed = roles.map(roleOf);
      if (parsed.some((role) => role === null)) return invalid('a role is malformed');
      server.roles = parsed as RoleRecord[];
      server.memberRoles = new Map(
        Object.entries(memberRoles)
          .filter(([userId, ids]) => isId(userId) && Array.isArray(ids))
          .map(([userId, ids]) => [userId, (ids as unknown[]).filter(isId)]),
      );
      return ok({ success: true });
    },
  },
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}servers/unread`,
    handle({ body, world }) {
      const server = controlServer(world, body);
      if (isReply(server)) return server;
      const { userId, counts } = body as JsonObject;
      if (!isId(userId) || !isJsonObject(counts)) {
        return invalid('userId and counts are required');
      }
      const entries = Object.entries(counts).filter(
        (pair): pair is [string, number] => Number.isInteger(pair[1]) && (pair[1] as number) >= 0,
      );
      server.unread.set(userId, new Map(entries));
      return ok({ success: true });
    },
  },
];
