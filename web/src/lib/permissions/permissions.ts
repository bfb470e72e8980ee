// Permission arithmetic: the flag table, set operations and the computation of a member's set from
// a server's permission seed. Sets reach bit 40, so every value is a BigInt; JavaScript's `|` and
// `&` on Numbers cut at 32 bits and would silently drop the upper flags.
//
// It imports only the input guards, which import nothing, so the local platform server can run the
// same computation.
import { isRecord, textList } from '../guards';

export type PermissionSet = bigint;

export const PERMISSIONS = Object.freeze({
  VIEW_CHANNELS: 1n << 0n,
  MANAGE_CHANNELS: 1n << 1n,
  MANAGE_ROLES: 1n << 2n,
  MANAGE_SERVER: 1n << 3n,
  CREATE_INVITE: 1n << 4n,
  KICK_MEMBERS: 1n << 5n,
  BAN_MEMBERS: 1n << 6n,
  ADMINISTRATOR: 1n << 7n,
  SEND_MESSAGES: 1n << 8n,
  READ_MESSAGE_HISTORY: 1n << 9n,
  USE_EXTERNAL_EMOJIS: 1n << 11n,
  ADD_REACTIONS: 1n << 12n,
  ATTACH_FILES: 1n << 13n,
  EMBED_LINKS: 1n << 14n,
  MANAGE_MESSAGES: 1n << 15n,
  CONNECT: 1n << 16n,
  SPEAK: 1n << 17n,
  MUTE_MEMBERS: 1n << 18n,
  DEAFEN_MEMBERS: 1n << 19n,
  MOVE_MEMBERS: 1n << 20n,
  USE_VOICE_ACTIVITY: 1n << 21n,
  PRIORITY_SPEAKER: 1n << 22n,
  STREAM: 1n << 23n,
  USE_CAMERA: 1n << 24n,
  SCREEN_SHARE: 1n << 25n,
  READ_TASKS: 1n << 31n,
  CREATE_TASKS: 1n << 32n,
  MANAGE_TASKS: 1n << 33n,
  READ_THREADS: 1n << 34n,
  CREATE_THREADS: 1n << 35n,
  MANAGE_THREADS: 1n << 36n,
  READ_EVENTS: 1n << 37n,
  CREATE_EVENTS: 1n << 38n,
  MANAGE_EVENTS: 1n << 39n,
  BYPASS_SLOWMODE: 1n << 40n,
});

export type PermissionName = keyof typeof PERMISSIONS;

/** Display names; `STREAM` has none. */
export const PERMISSION_NAMES: Readonly<Partial<Record<PermissionName, string>>> = Object.freeze({
  VIEW_CHANNELS: 'View Channels',
  MANAGE_CHANNELS: 'Manage Channels',
  MANAGE_ROLES: 'Manage Roles',
  MANAGE_SERVER: 'Manage Server',
  CREATE_INVITE: 'Create Invite',
  KICK_MEMBERS: 'Kick Members',
  BAN_MEMBERS: 'Ban Members',
  ADMINISTRATOR: 'Administrator',
  SEND_MESSAGES: 'Send Messages',
  READ_MESSAGE_HISTORY: 'Read Message History',
  USE_EXTERNAL_EMOJIS: 'Use External Emojis',
  ADD_REACTIONS: 'Add Reactions',
  ATTACH_FILES: 'Attach Files',
  EMBED_LINKS: 'Embed Links',
  MANAGE_MESSAGES: 'Manage Messages',
  CONNECT: 'Connect to Voice',
  SPEAK: 'Speak',
  MUTE_MEMBERS: 'Mute Members',
  DEAFEN_MEMBERS: 'Deafen Members',
  MOVE_MEMBERS: 'Move Members',
  USE_VOICE_ACTIVITY: 'Use Voice Activity',
  PRIORITY_SPEAKER: 'Priority Speaker',
  USE_CAMERA: 'Use Camera',
  SCREEN_SHARE: 'Screen Share',
  READ_TASKS: 'View Tasks',
  CREATE_TASKS: 'Create Tasks',
  MANAGE_TASKS: 'Manage Tasks',
  READ_THREADS: 'View Threads',
  CREATE_THREADS: 'Create Threads',
  MANAGE_THREADS: 'Manage Threads',
  READ_EVENTS: 'View Calendar Events',
  CREATE_EVENTS: 'Create Calendar Events',
  MANAGE_EVENTS: 'Manage Calendar Events',
  BYPASS_SLOWMODE: 'Bypass Slowmode',
});

/** Bits 0 to 40, the ones that carry no flag included. */
export const ALL_PERMISSIONS: PermissionSet = (1n << 41n) - 1n;

export const DEFAULT_EVERYONE_PERMS: PermissionSet = [
  PERMISSIONS.VIEW_CHANNELS,
  PERMISSIONS.SEND_MESSAGES,
  PERMISSIONS.READ_MESSAGE_HISTORY,
  PERMISSIONS.ADD_REACTIONS,
  PERMISSIONS.ATTACH_FILES,
  PERMISSIONS.EMBED_LINKS,
  PERMISSIONS.CONNECT,
  PERMISSIONS.SPEAK,
  PERMISSIONS.USE_VOICE_ACTIVITY,
  PERMISSIONS.USE_CAMERA,
  PERMISSIONS.SCREEN_SHARE,
  PERMISSIONS.READ_TASKS,
  PERMISSIONS.READ_THREADS,
  PERMISSIONS.READ_EVENTS,
].reduce((set, flag) => bOr(set, flag), 0n);

export const EVERYONE = '@everyone';

export function bOr(a: PermissionSet, b: PermissionSet): PermissionSet {
  return a | b;
}

/** `a` without the bits of `b`. */
export function bAndNot(a: PermissionSet, b: PermissionSet): PermissionSet {
  return a & ~b;
}

/** True when every bit of `b` is in `a`. */
export function bHas(a: PermissionSet, b: PermissionSet): boolean {
  return (a & b) === b;
}

const DECIMAL = /^\d+$/;

/**
 * A permission set as the server sends it (decimal text, a whole number, or a BigInt). Anything
 * else, negative values included, is the empty set: a set that cannot be read grants nothing.
 */
export function toPermissionSet(value: unknown): PermissionSet {
  if (typeof value === 'bigint') return value >= 0n ? value : 0n;
  if (typeof value === 'number') {
    return Number.isInteger(value) && value >= 0 ? BigInt(value) : 0n;
  }
  if (typeof value === 'string' && DECIMAL.test(value)) return BigInt(value);
  return 0n;
}

export interface SeedRole {
  id: string;
  permissions: PermissionSet;
  name?: string;
  color?: string;
  position?: number;
  hoist?: boolean;
}

export type OverwriteType = 'role' | 'member' | 'user';

export interface PermissionOverwrite {
  type: OverwriteType;
  /** Role id, "@everyone", or user id. */
  targetId: string;
  allow: PermissionSet;
  deny: PermissionSet;
}

export interface PermissionSeed {
  ownerId: string;
  additionalAdmins: string[];
  roles: SeedRole[];
  /** The signed-in user's role ids, in the server's order. */
  myRoleIds: string[];
  /** Channel id to the channel's overwrites, in order. */
  channelOverwrites: Record<string, PermissionOverwrite[]>;
}

export function toSeedRole(value: unknown): SeedRole | null {
  if (!isRecord(value) || typeof value.id !== 'string') return null;
  const role: SeedRole = { id: value.id, permissions: toPermissionSet(value.permissions) };
  if (typeof value.name === 'string') role.name = value.name;
  if (typeof value.color === 'string') role.color = value.color;
  if (typeof value.position === 'number') role.position = value.position;
  if (typeof value.hoist === 'boolean') role.hoist = value.hoist;
  return role;
}

export function toSeedRoles(value: unknown): SeedRole[] {
  if (!Array.isArray(value)) return [];
  return value.map(toSeedRole).filter((role): role is SeedRole => role !== null);
}

function toOverwrite(value: unknown): PermissionOverwrite | null {
  if (!isRecord(value) || typeof value.targetId !== 'string') return null;
  if (value.type !== 'role' && value.type !== 'member' && value.type !== 'user') return null;
  return {
    type: value.type,
    targetId: value.targetId,
    allow: toPermissionSet(value.allow),
    deny: toPermissionSet(value.deny),
  };
}

/** Channel overwrites as delivered; a channel whose entry is not a list has none. */
export function toChannelOverwrites(value: unknown): Record<string, PermissionOverwrite[]> {
  if (!isRecord(value)) return {};
  // fromEntries keeps every channel id an own key, "__proto__" included.
  return Object.fromEntries(
    Object.entries(value).map(([channelId, list]) => [
      channelId,
      Array.isArray(list)
        ? list.map(toOverwrite).filter((item): item is PermissionOverwrite => item !== null)
        : [],
    ]),
  );
}

/** A seed from the wire, with the defaults for every absent field. */
export function toPermissionSeed(value: unknown): PermissionSeed {
  const raw = isRecord(value) ? value : {};
  return {
    ownerId: typeof raw.ownerId === 'string' ? raw.ownerId : '',
    additionalAdmins: textList(raw.additionalAdmins),
    roles: toSeedRoles(raw.roles),
    myRoleIds: textList(raw.myRoleIds),
    channelOverwrites: toChannelOverwrites(raw.channelOverwrites),
  };
}

/** Only the fields a partial seed from the wire carries, each read as in a whole seed. */
export function toPartialPermissionSeed(value: unknown): Partial<PermissionSeed> {
  if (!isRecord(value)) return {};
  const partial: Partial<PermissionSeed> = {};
  if (typeof value.ownerId === 'string') partial.ownerId = value.ownerId;
  if (Array.isArray(value.additionalAdmins)) {
    partial.additionalAdmins = textList(value.additionalAdmins);
  }
  if (Array.isArray(value.roles)) partial.roles = toSeedRoles(value.roles);
  if (Array.isArray(value.myRoleIds)) partial.myRoleIds = textList(value.myRoleIds);
  if (isRecord(value.channelOverwrites)) {
    partial.channelOverwrites = toChannelOverwrites(value.channelOverwrites);
  }
  return partial;
}

export function overwritesOf(seed: PermissionSeed, channelId: string): PermissionOverwrite[] {
  return Object.hasOwn(seed.channelOverwrites, channelId) ? seed.channelOverwrites[channelId]! : [];
}

// Seeds are replaced, never changed in place, so one lookup per list serves every call.
const roleLookups = new WeakMap<readonly SeedRole[], Map<string, SeedRole>>();

function rolesByIdOf(roles: readonly SeedRole[]): Map<string, SeedRole> {
  let lookup = roleLookups.get(roles);
  if (!lookup) {
    lookup = new Map(roles.map((role) => [role.id, role]));
    roleLookups.set(roles, lookup);
  }
  return lookup;
}

interface HeldRoles {
  roleIds: readonly string[];
  held: ReadonlySet<string>;
}

const heldLookups = new WeakMap<readonly string[], HeldRoles>();

/** The member's roles with "@everyone", which every member holds. */
function heldRolesOf(myRoleIds: readonly string[]): HeldRoles {
  let roles = heldLookups.get(myRoleIds);
  if (!roles) {
    const roleIds = myRoleIds.includes(EVERYONE) ? myRoleIds : [...myRoleIds, EVERYONE];
    roles = { roleIds, held: new Set(roleIds) };
    heldLookups.set(myRoleIds, roles);
  }
  return roles;
}

/** Receives one line per step when a caller wants the computation traced; `warning` marks a
 * seed that does not add up (a role id it does not list). */
export type PermissionTrace = (line: string, warning?: boolean) => void;

/**
 * The set of `userId` in the seed's server, or in one of its channels. The owner, additional
 * admins and holders of ADMINISTRATOR get every bit, before any channel overwrite is looked at.
 */
export function computePermissions(
  seed: PermissionSeed,
  userId: string,
  channelId?: string,
  trace?: PermissionTrace,
): PermissionSet {
  // An absent owner is stored as "", which must not make an empty user id the owner.
  if (userId !== '' && userId === seed.ownerId) {
    trace?.(`[PERM] ${userId} owns the server: all permissions`);
    return ALL_PERMISSIONS;
  }
  const { roleIds, held } = heldRolesOf(seed.myRoleIds);
  const rolesById = rolesByIdOf(seed.roles);
  let base = 0n;
  for (const roleId of roleIds) {
    // "@everyone" always contributes the default set; a stored role of that id is not consulted.
    if (roleId === EVERYONE) {
      base = bOr(base, DEFAULT_EVERYONE_PERMS);
      trace?.(`[PERM] ${EVERYONE} adds ${DEFAULT_EVERYONE_PERMS}`);
      continue;
    }
    const role = rolesById.get(roleId);
    if (!role) {
      trace?.(`[PERM] role ${roleId} not found in the seed roles`, true);
      continue;
    }
    base = bOr(base, role.permissions);
    trace?.(`[PERM] role ${roleId} adds ${role.permissions}`);
  }
  if (seed.additionalAdmins.includes(userId)) {
    trace?.(`[PERM] ${userId} is an additional admin: all permissions`);
    return ALL_PERMISSIONS;
  }
  if (bHas(base, PERMISSIONS.ADMINISTRATOR)) {
    trace?.('[PERM] ADMINISTRATOR: all permissions');
    return ALL_PERMISSIONS;
  }
  trace?.(`[PERM] base ${base}`);
  if (channelId === undefined) return base;
  const overwrites = overwritesOf(seed, channelId);
  if (overwrites.length === 0) return base;

  // Role overwrites first, then the member's own, whatever their order in the list.
  let result = base;
  for (const overwrite of overwrites) {
    if (overwrite.type !== 'role' || !held.has(overwrite.targetId)) continue;
    result = bOr(bAndNot(result, overwrite.deny), overwrite.allow);
    trace?.(`[PERM] role overwrite ${overwrite.targetId} in ${channelId}: ${result}`);
  }
  for (const overwrite of overwrites) {
    if (overwrite.type === 'role' || overwrite.targetId !== userId) continue;
    result = bOr(bAndNot(result, overwrite.deny), overwrite.allow);
    trace?.(`[PERM] member overwrite in ${channelId}: ${result}`);
  }
  return result;
}

const IMPLIED_BY_MANAGE_CHANNELS: readonly PermissionSet[] = [
  PERMISSIONS.MANAGE_MESSAGES,
  PERMISSIONS.MANAGE_TASKS,
  PERMISSIONS.MANAGE_EVENTS,
  PERMISSIONS.MANAGE_THREADS,
  PERMISSIONS.MOVE_MEMBERS,
  PERMISSIONS.CREATE_EVENTS,
];

// Flags whose own bits are never consulted: each is tested as the broader flag.
const TESTED_AS = new Map<PermissionSet, PermissionSet>([
  [PERMISSIONS.READ_TASKS, PERMISSIONS.VIEW_CHANNELS],
  [PERMISSIONS.READ_EVENTS, PERMISSIONS.VIEW_CHANNELS],
  [PERMISSIONS.READ_THREADS, PERMISSIONS.VIEW_CHANNELS],
  [PERMISSIONS.MANAGE_TASKS, PERMISSIONS.MANAGE_CHANNELS],
  [PERMISSIONS.MANAGE_EVENTS, PERMISSIONS.MANAGE_CHANNELS],
  [PERMISSIONS.MANAGE_THREADS, PERMISSIONS.MANAGE_CHANNELS],
]);

/** The test every gate uses: ADMINISTRATOR and MANAGE_SERVER imply every flag. */
export function hasPermission(set: PermissionSet, flag: PermissionSet): boolean {
  if (bHas(set, PERMISSIONS.ADMINISTRATOR) || bHas(set, PERMISSIONS.MANAGE_SERVER)) return true;
  if (bHas(set, PERMISSIONS.MANAGE_CHANNELS) && IMPLIED_BY_MANAGE_CHANNELS.includes(flag)) {
    return true;
  }
  return bHas(set, TESTED_AS.get(flag) ?? flag);
}

export function hasAnyPermission(set: PermissionSet, flags: readonly PermissionSet[]): boolean {
  return flags.some((flag) => hasPermission(set, flag));
}

export function hasAllPermissions(set: PermissionSet, flags: readonly PermissionSet[]): boolean {
  return flags.every((flag) => hasPermission(set, flag));
}

export interface ChannelPermissionToggle {
  key: PermissionName;
  label: string;
  flag: PermissionSet;
}

function toggle(key: PermissionName, label: string): ChannelPermissionToggle {
  return { key, label, flag: PERMISSIONS[key] };
}

const TEXT_TOGGLES = (): ChannelPermissionToggle[] => [
  toggle('SEND_MESSAGES', 'Send Messages'),
  toggle('READ_MESSAGE_HISTORY', 'Read Message History'),
  toggle('EMBED_LINKS', 'Embed Links'),
  toggle('ATTACH_FILES', 'Attach Files'),
  toggle('ADD_REACTIONS', 'Add Reactions'),
];

/** The toggles a channel permission editor offers for a channel type. */
export function getChannelTypePermissions(channelType: string): ChannelPermissionToggle[] {
  const common = [
    toggle('VIEW_CHANNELS', 'View Channel'),
    toggle('MANAGE_CHANNELS', 'Manage Channel'),
  ];
  switch (channelType.toLowerCase()) {
    case 'text':
    case 'text_channel':
      return [...common, ...TEXT_TOGGLES()];
    case 'video':
    case 'voice_channel':
      return [
        ...common,
        toggle('CONNECT', 'Connect to Voice'),
        toggle('SPEAK', 'Speak'),
        toggle('USE_CAMERA', 'Use Camera'),
        toggle('SCREEN_SHARE', 'Screen Share'),
        toggle('MUTE_MEMBERS', 'Mute Members'),
        toggle('DEAFEN_MEMBERS', 'Deafen Members'),
        toggle('MOVE_MEMBERS', 'Move Members'),
      ];
    case 'task':
    case 'tasks':
    case 'task_channel':
      return [...common, toggle('CREATE_TASKS', 'Create Tasks')];
    case 'calendar':
    case 'event':
    case 'events':
    case 'calendar_channel':
      return [...common, toggle('CREATE_EVENTS', 'Create Calendar Events')];
    default:
      return [
        ...common,
        ...TEXT_TOGGLES(),
        toggle('CONNECT', 'Connect to Voice'),
        toggle('SPEAK', 'Speak'),
        toggle('USE_CAMERA', 'Use Camera'),
        toggle('SCREEN_SHARE', 'Screen Share'),
        toggle('CREATE_TASKS', 'Create Tasks'),
        toggle('CREATE_EVENTS', 'Create Calendar Events'),
      ];
  }
}
