// The signed-in user's permission sets, computed on the client from the per-server seeds that the
// realtime gateway delivers. Nothing here asks the REST API for computed permissions: sets change
// only through new or updated seeds.
import { proxy, ref } from 'valtio';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import { definePort } from '../../lib/port';
import {
  PERMISSIONS,
  computePermissions,
  hasAllPermissions,
  hasAnyPermission,
  hasPermission,
  toPermissionSeed,
  toPermissionSet,
  type PermissionName,
  type PermissionSeed,
  type PermissionSet,
  type PermissionTrace,
} from '../../lib/permissions/permissions';
import { isRecord } from '../../lib/guards';
import { describeError } from '../../lib/result';

const logger = createLogger('permissionStore');

export interface BulkPermissionData {
  permissions: {
    server: PermissionSet;
    /** Only the channels that have overwrites. */
    channels: Record<string, { permissions: PermissionSet }>;
  };
  channels_count: number;
}

export interface BulkPermissionEntry {
  data: BulkPermissionData;
  /** Time of computation (ms). */
  timestamp: number;
}

/** Key "server" holds the server-level set; every other key is a channel with overwrites. */
export type FlatPermissions = Record<string, PermissionSet>;

export interface PermissionState {
  permissionSeeds: Record<string, PermissionSeed>;
  bulkPermissionCache: Record<string, BulkPermissionEntry>;
  userPermissions: Record<string, FlatPermissions>;
  /** Raised on every recomputation; permission queries are keyed by it. */
  _permCacheVersion: number;
  serverRoles: Record<string, never>;
  loadingServers: Record<string, never>;
  isLoading: boolean;
  error: string | null;
}

// Seeds and computed entries, and the maps that hold them, are replaced whole and never mutated,
// so they are kept out of the proxy: hydrating hundreds of servers must not build a proxy per
// role and overwrite, nor a proxy over each map of hundreds of servers.
export const permissionState = proxy<PermissionState>({
  permissionSeeds: {},
  bulkPermissionCache: {},
  userPermissions: {},
  _permCacheVersion: 0,
  serverRoles: {},
  loadingServers: {},
  isLoading: false,
  error: null,
});

/** Who is signed in, as the authentication session answers it. */
export const permissionSession = definePort<() => string | null>('Permission session');

export function currentPermissionUserId(): string | null {
  return permissionSession.get()() || null;
}

function debugTrace(): PermissionTrace | undefined {
  const flag = (globalThis as { __PERM_DEBUG__?: unknown }).__PERM_DEBUG__;
  if (flag !== true) return undefined;
  return (line, warning) => (warning ? logger.warn(line) : logger.log(line));
}

// Ids come from the server; own-property lookups keep an id like "__proto__" an ordinary key.
function own<T>(map: Record<string, T>, key: string): T | undefined {
  return Object.hasOwn(map, key) ? map[key] : undefined;
}

export function seedOf(serverId: string): PermissionSeed | undefined {
  return own(permissionState.permissionSeeds, serverId);
}

function compute(seed: PermissionSeed, userId: string): BulkPermissionEntry {
  const trace = debugTrace();
  const channels: Record<string, { permissions: PermissionSet }> = Object.create(null);
  let count = 0;
  for (const channelId of Object.keys(seed.channelOverwrites)) {
    channels[channelId] = { permissions: computePermissions(seed, userId, channelId, trace) };
    count += 1;
  }
  return {
    data: {
      permissions: { server: computePermissions(seed, userId, undefined, trace), channels },
      channels_count: count,
    },
    timestamp: clock.now(),
  };
}

function flatten(entry: BulkPermissionEntry): FlatPermissions {
  const { server, channels } = entry.data.permissions;
  const flat: FlatPermissions = Object.create(null);
  flat.server = server;
  for (const channelId of Object.keys(channels)) flat[channelId] = channels[channelId]!.permissions;
  return flat;
}

/** Recomputes the given servers from their seeds, with one version step for the whole call. */
function recompute(serverIds: readonly string[], userId: string): void {
  // Maps without a prototype, so an id is never a built-in name when assigned.
  const cache: Record<string, BulkPermissionEntry> = Object.assign(
    Object.create(null),
    permissionState.bulkPermissionCache,
  );
  const flat: Record<string, FlatPermissions> = Object.assign(
    Object.create(null),
    permissionState.userPermissions,
  );
  const seeds = permissionState.permissionSeeds;
  for (const serverId of serverIds) {
    const seed = own(seeds, serverId);
    if (!seed) continue;
    const entry = compute(seed, userId);
    cache[serverId] = entry;
    flat[serverId] = flatten(entry);
  }
  permissionState.bulkPermissionCache = ref(cache);
  permissionState.userPermissions = ref(flat);
  permissionState._permCacheVersion += 1;
}

/**
 * Installs seeds (a server given replaces its old seed) and recomputes each given server. Seeds
 * may come straight from the wire: each is read with the defaults for its absent fields.
 */
export function setPermissionSeeds(seeds: Record<string, PermissionSeed | unknown>): void {
  const userId = currentPermissionUserId();
  if (!userId || !isRecord(seeds)) return;
  const installed = Object.keys(seeds).map((serverId) => [serverId, toPermissionSeed(seeds[serverId])]);
  permissionState.permissionSeeds = ref({
    ...permissionState.permissionSeeds,
    ...Object.fromEntries(installed),
  });
  recompute(Object.keys(seeds), userId);
}

export function updateServerSeed(serverId: string, partial: Partial<PermissionSeed>): void {
  const old = seedOf(serverId);
  const userId = currentPermissionUserId();
  if (!old || !userId) return;
  const seed: PermissionSeed = {
    ownerId: partial.ownerId ?? old.ownerId,
    additionalAdmins: partial.additionalAdmins ?? old.additionalAdmins,
    // An empty role list in an update means "unchanged", never "no roles".
    roles: partial.roles && partial.roles.length > 0 ? partial.roles : old.roles,
    myRoleIds: partial.myRoleIds ?? old.myRoleIds,
    channelOverwrites: { ...old.channelOverwrites, ...partial.channelOverwrites },
  };
  permissionState.permissionSeeds = ref({ ...permissionState.permissionSeeds, [serverId]: ref(seed) });
  recompute([serverId], userId);
}

export function updateMyRoleIds(serverId: string, roleIds: string[]): void {
  if (!seedOf(serverId)) return;
  updateServerSeed(serverId, { myRoleIds: roleIds });
}

export function removeChannelFromSeed(serverId: string, channelId: string): void {
  const old = seedOf(serverId);
  const userId = currentPermissionUserId();
  if (!old || !userId) return;
  const channelOverwrites = { ...old.channelOverwrites };
  delete channelOverwrites[channelId];
  permissionState.permissionSeeds = ref({
    ...permissionState.permissionSeeds,
    [serverId]: ref({ ...old, channelOverwrites }),
  });
  // The recomputed flat sets no longer hold the channel's key.
  recompute([serverId], userId);
}

/** The channel's set when the channel has overwrites, else the server-level set; null uncached. */
function cachedSet(serverId: string, channelId?: string): PermissionSet | null {
  const entry = own(permissionState.bulkPermissionCache, serverId);
  if (!entry) return null;
  const { server, channels } = entry.data.permissions;
  if (channelId !== undefined && Object.hasOwn(channels, channelId)) {
    return channels[channelId]!.permissions;
  }
  return server;
}

/** Applies a test to the cached set; a missing set or a failure answers false. */
function testCached(
  name: string,
  serverId: string,
  channelId: string | undefined,
  test: (set: PermissionSet) => boolean,
  onMissing?: () => void,
): boolean {
  try {
    const set = cachedSet(serverId, channelId);
    if (set === null) onMissing?.();
    return set !== null && test(set);
  } catch (error) {
    logger.error(`${name} failed:`, error);
    return false;
  }
}

export async function checkPermission(
  serverId: string,
  flag: PermissionSet,
  channelId?: string,
): Promise<boolean> {
  return testCached(
    'checkPermission',
    serverId,
    channelId,
    (set) => hasPermission(set, flag),
    () => logger.warn(`No cached permissions for server ${serverId}`),
  );
}

export async function checkAnyPermission(
  serverId: string,
  flags: readonly PermissionSet[],
  channelId?: string,
): Promise<boolean> {
  return testCached('checkAnyPermission', serverId, channelId, (set) => hasAnyPermission(set, flags));
}

export async function checkAllPermissions(
  serverId: string,
  flags: readonly PermissionSet[],
  channelId?: string,
): Promise<boolean> {
  return testCached('checkAllPermissions', serverId, channelId, (set) =>
    hasAllPermissions(set, flags),
  );
}

export async function getUserPermissions(
  serverId: string,
  channelId?: string,
): Promise<PermissionSet> {
  return cachedSet(serverId, channelId) ?? 0n;
}

export async function refreshPermissionsOnChannelVisit(
  serverId: string,
  channelId?: string,
): Promise<PermissionSet> {
  return cachedSet(serverId, channelId) ?? 0n;
}

export async function loadServerPermissions(
  serverId: string,
  force = false,
): Promise<BulkPermissionData | null> {
  const cached = own(permissionState.bulkPermissionCache, serverId);
  if (cached && !force) return cached.data;
  const userId = currentPermissionUserId();
  if (!seedOf(serverId) || !userId) {
    logger.warn(`No permission seed for server ${serverId}`);
    return null;
  }
  recompute([serverId], userId);
  return own(permissionState.bulkPermissionCache, serverId)?.data ?? null;
}

export const canSendMessages = (serverId: string, channelId: string) =>
  checkPermission(serverId, PERMISSIONS.SEND_MESSAGES, channelId);
export const canManageChannels = (serverId: string, channelId?: string) =>
  checkPermission(serverId, PERMISSIONS.MANAGE_CHANNELS, channelId);
export const canManageServer = (serverId: string) =>
  checkPermission(serverId, PERMISSIONS.MANAGE_SERVER);
export const isAdministrator = (serverId: string, channelId?: string) =>
  checkPermission(serverId, PERMISSIONS.ADMINISTRATOR, channelId);
export const canConnect = (serverId: string, channelId: string) =>
  checkPermission(serverId, PERMISSIONS.CONNECT, channelId);
export const canSpeak = (serverId: string, channelId: string) =>
  checkPermission(serverId, PERMISSIONS.SPEAK, channelId);
export const canAttachFiles = (serverId: string, channelId: string) =>
  checkPermission(serverId, PERMISSIONS.ATTACH_FILES, channelId);
export const canEmbedLinks = (serverId: string, channelId: string) =>
  checkPermission(serverId, PERMISSIONS.EMBED_LINKS, channelId);
export const canManageMessages = (serverId: string, channelId: string) =>
  checkPermission(serverId, PERMISSIONS.MANAGE_MESSAGES, channelId);

export function clearPermissionCache(): void {
  permissionState.bulkPermissionCache = {};
}

export function clearPermissionCacheFor(serverId: string): void {
  const cache = { ...permissionState.bulkPermissionCache };
  delete cache[serverId];
  permissionState.bulkPermissionCache = ref(cache);
}

export const clearServerPermissionCache = clearPermissionCacheFor;

/** Forgets every seed and set; runs on every change of the signed-in user. */
export function resetPermissionState(): void {
  Object.assign(permissionState, {
    permissionSeeds: {},
    bulkPermissionCache: {},
    userPermissions: {},
    isLoading: false,
    error: null,
  });
  permissionState._permCacheVersion += 1;
}

/** An overwrite in the form the channel permission editor reads and writes over REST. */
export interface ChannelPermissionOverride {
  target_id: string;
  target_type: 'role' | 'user';
  allow: PermissionSet;
  deny: PermissionSet;
}

function toChannelOverride(value: unknown): ChannelPermissionOverride | null {
  if (!isRecord(value) || typeof value.target_id !== 'string') return null;
  if (value.target_type !== 'role' && value.target_type !== 'user') return null;
  return {
    target_id: value.target_id,
    target_type: value.target_type,
    allow: toPermissionSet(value.allow),
    deny: toPermissionSet(value.deny),
  };
}

function channelPermissionsUrl(channelId: string): string {
  return `${API_ENDPOINTS.CHANNEL_PERMISSIONS}/${pathSegment(channelId)}/permissions`;
}

/** Runs one REST overwrite call with `isLoading` set and its error kept in `error`. */
async function overwriteCall<T>(what: string, failed: T, call: () => Promise<T>): Promise<T> {
  permissionState.isLoading = true;
  permissionState.error = null;
  try {
    return await call();
  } catch (error) {
    permissionState.error = describeError(error);
    logger.error(`${what} failed:`, error);
    return failed;
  } finally {
    permissionState.isLoading = false;
  }
}

export function getChannelPermissions(channelId: string): Promise<ChannelPermissionOverride[]> {
  return overwriteCall('getChannelPermissions', [], async () => {
    const answer = await apiFetch<unknown>(channelPermissionsUrl(channelId));
    const list = isRecord(answer) ? answer.permission_overrides : undefined;
    if (!Array.isArray(list)) return [];
    return list
      .map(toChannelOverride)
      .filter((item): item is ChannelPermissionOverride => item !== null);
  });
}

export function updateChannelPermissions(
  channelId: string,
  overrides: readonly ChannelPermissionOverride[],
): Promise<boolean> {
  return overwriteCall('updateChannelPermissions', false, async () => {
    // JSON has no BigInt; decimal text keeps every bit of a 41-bit set.
    const permission_overrides = overrides.map((item) => ({
      target_id: item.target_id,
      target_type: item.target_type,
      allow: item.allow.toString(),
      deny: item.deny.toString(),
    }));
    await apiFetch(channelPermissionsUrl(channelId), {
      method: 'POST',
      body: { permission_overrides },
    });
    return true;
  });
}

export function setUserChannelPermissions(
  channelId: string,
  userId: string,
  allow: readonly PermissionName[] = [],
  deny: readonly PermissionName[] = [],
): Promise<boolean> {
  return overwriteCall('setUserChannelPermissions', false, async () => {
    await apiFetch(`${channelPermissionsUrl(channelId)}/user/${pathSegment(userId)}`, {
      method: 'PUT',
      body: { allow, deny },
    });
    return true;
  });
}

export function setRoleChannelPermissions(
  channelId: string,
  roleId: string,
  allow: readonly PermissionName[],
  deny: readonly PermissionName[],
): Promise<boolean> {
  return overwriteCall('setRoleChannelPermissions', false, async () => {
    await apiFetch(`${channelPermissionsUrl(channelId)}/role/${pathSegment(roleId)}`, {
      method: 'PUT',
      body: { allow, deny },
    });
    return true;
  });
}

export const permissionActions = {
  setPermissionSeeds,
  updateServerSeed,
  updateMyRoleIds,
  removeChannelFromSeed,
  checkPermission,
  checkAnyPermission,
  checkAllPermissions,
  getUserPermissions,
  refreshPermissionsOnChannelVisit,
  loadServerPermissions,
  canSendMessages,
  canManageChannels,
  canManageServer,
  isAdministrator,
  canConnect,
  canSpeak,
  canAttachFiles,
  canEmbedLinks,
  canManageMessages,
  clearPermissionCache,
  clearPermissionCacheFor,
  clearServerPermissionCache,
  getChannelPermissions,
  updateChannelPermissions,
  setUserChannelPermissions,
  setRoleChannelPermissions,
};
