// Servers of the local platform: members, roles, channels, invite codes and per-user unread
// counts, with the rights of each member computed by the web client's own permission arithmetic.
import { randomBytes } from 'node:crypto';
import {
  PERMISSIONS,
  computePermissions,
  hasPermission,
  toPermissionSeed,
  type PermissionSet,
} from '../../../web/src/lib/permissions/permissions';
import { newId } from '../ids';

export interface RoleRecord {
  id: string;
  name: string;
  color: string;
  position: number;
  hoist: boolean;
  /** Decimal text: sets reach bit 40, beyond JSON's exact integers. */
  permissions: string;
}

export interface OverwriteRecord {
  type: 'role' | 'member';
  targetId: string;
  allow: string;
  deny: string;
}

export interface ChannelRecord {
  id: string;
  serverId: string;
  categoryId: string | null;
  name: string;
  type: string;
  position: number;
  createdAt: string;
  updatedAt: string;
  overwrites: OverwriteRecord[];
  /** Seconds a member waits between sends; absent or 0 when off. */
  slowModeSeconds?: number;
}

export interface CategoryRecord {
  id: string;
  serverId: string;
  name: string;
  /** Empty for none. */
  emoji?: string;
  /** "#rrggbb", or empty for none. */
  color?: string;
  position: number;
  createdAt: string;
}

export interface ServerRecord {
  id: string;
  name: string;
  description: string;
  icon: string | null;
  banner: string;
  ownerId: string;
  type: 'public' | 'private';
  inviteCode: string;
  inviteCodeExpires: string | null;
  defaultChannelId: string;
  createdAt: string;
  updatedAt: string;
  members: string[];
  additional_admins: string[];
  banned_users: string[];
  roles: RoleRecord[];
  /** User id to role ids, in the server's order. */
  memberRoles: Map<string, string[]>;
  /** User id to the name the member goes by in this server. */
  nicknames: Map<string, string>;
  channels: ChannelRecord[];
  categories: CategoryRecord[];
  /** User id to channel id to count. */
  unread: Map<string, Map<string, number>>;
}

const INVITE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789';
const INVITE_LENGTH = 8;
const INVITE_DAYS = 7;

function inviteCode(): string {
  return [...randomBytes(INVITE_LENGTH)]
    .map((byte) => INVITE_ALPHABET[byte % INVITE_ALPHABET.length])
    .join('');
}

export class ServerStore {
  readonly servers = new Map<string, ServerRecord>();

  create(ownerId: string, fields: Pick<ServerRecord, 'name' | 'description' | 'type' | 'icon'>) {
    const now = new Date().toISOString();
    const id = newId();
    const general: ChannelRecord = {
      id: newId(),
      serverId: id,
      categoryId: null,
      name: 'general',
      type: 'text',
      position: 0,
      createdAt: now,
      updatedAt: now,
      overwrites: [],
    };
    const server: ServerRecord = {
      id,
      ...fields,
      banner: '',
      ownerId,
      inviteCode: '',
      inviteCodeExpires: null,
      defaultChannelId: general.id,
      createdAt: now,
      updatedAt: now,
      members: [ownerId],
      additional_admins: [],
      banned_users: [],
      roles: [],
      memberRoles: new Map(),
      nicknames: new Map(),
      channels: [general],
      categories: [],
      unread: new Map(),
    };
    this.refreshInvite(server);
    this.servers.set(id, server);
    return server;
  }

  refreshInvite(server: ServerRecord): void {
    server.inviteCode = inviteCode();
    server.inviteCodeExpires = new Date(Date.now() + INVITE_DAYS * 86_400_000).toISOString();
  }

  /** The server of an invite code, expired or not. */
  byInviteCode(code: string): ServerRecord | undefined {
    for (const server of this.servers.values()) {
      if (server.inviteCode === code) return server;
    }
    return undefined;
  }

  ofUser(userId: string): ServerRecord[] {
    return [...this.servers.values()].filter((server) => server.members.includes(userId));
  }

  removeMember(server: ServerRecord, userId: string): void {
    server.members = server.members.filter((id) => id !== userId);
    server.memberRoles.delete(userId);
    server.nicknames.delete(userId);
    server.unread.delete(userId);
  }
}

export function inviteExpired(server: ServerRecord): boolean {
  return server.inviteCodeExpires !== null && Date.parse(server.inviteCodeExpires) <= Date.now();
}

/** The permission seed of one member, as the gateway sends it. */
export function seedFor(server: ServerRecord, userId: string) {
  return {
    ownerId: server.ownerId,
    additionalAdmins: [...server.additional_admins],
    roles: server.roles.map(({ id, permissions }) => ({ id, permissions })),
    myRoleIds: [...(server.memberRoles.get(userId) ?? [])],
    channelOverwrites: Object.fromEntries(
      server.channels
        .filter((channel) => channel.overwrites.length > 0)
        .map((channel) => [channel.id, channel.overwrites]),
    ),
  };
}

export function permissionsOf(
  server: ServerRecord,
  userId: string,
  channelId?: string,
): PermissionSet {
  if (!server.members.includes(userId)) return 0n;
  return computePermissions(toPermissionSeed(seedFor(server, userId)), userId, channelId);
}

/** Whether the member holds the flag in the server, or in one of its channels when named. */
export function may(
  server: ServerRecord,
  userId: string,
  flag: keyof typeof PERMISSIONS,
  channelId?: string,
): boolean {
  return hasPermission(permissionsOf(server, userId, channelId), PERMISSIONS[flag]);
}

/** A member's unread counts in a server (channel id to count), made on first use. */
export function unreadOf(server: ServerRecord, userId: string): Map<string, number> {
  let own = server.unread.get(userId);
  if (!own) {
    own = new Map();
    server.unread.set(userId, own);
  }
  return own;
}

/** The server record as the REST API and the gateway deliver it. */
export function publicServer(server: ServerRecord) {
  const { roles, memberRoles, nicknames: _n, channels: _c, categories: _k, unread: _u, ...fields } = server;
  return {
    ...fields,
    memberCount: server.members.length,
    custom_roles: roles.map(({ id, name, color, position, hoist }) => ({
      id,
      name,
      color,
      position,
      hoist,
    })),
    member_roles: Object.fromEntries(memberRoles),
    category: '',
    tags: [],
  };
}

/** One server's entry of SESSION_READY (and of SERVER_READY and the join and create answers). */
export function serverEntry(server: ServerRecord, userId: string) {
  return {
    server: publicServer(server),
    channels: server.channels.map(({ id, serverId, categoryId, overwrites: _o, ...rest }) => ({
      channel_id: id,
      server_id: serverId,
      category_id: categoryId,
      ...rest,
    })),
    categories: server.categories,
    permission_seed: seedFor(server, userId),
    unread_counts: Object.fromEntries(server.unread.get(userId) ?? []),
  };
}

export function sessionReadyOf(store: ServerStore, userId: string) {
  return {
    servers: Object.fromEntries(
      store.ofUser(userId).map((server) => [server.id, serverEntry(server, userId)]),
    ),
    dm_unread_counts: {},
    read_states: {},
  };
}
