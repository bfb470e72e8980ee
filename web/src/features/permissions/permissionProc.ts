// PERMISSION_UPDATE: a seed changed on the server (roles, the user's roles, channel overwrites),
// or the user joined a server whose seed arrives with the event.
import type { QueryCache } from '../../realtime/eventRouter';
import { createLogger } from '../../lib/logger';
import {
  toChannelOverwrites,
  toPartialPermissionSeed,
  toPermissionSeed,
  type PermissionSeed,
  type SeedRole,
} from '../../lib/permissions/permissions';
import type { Server, ServerRoleSummary } from '../../lib/records/types';
import { permissionServerHost } from './serverHost';
import {
  seedOf,
  setPermissionSeeds,
  updateMyRoleIds,
  updateServerSeed,
} from './permissionStore';
import { serverPermissionsKey } from './queryKeys';
import { isRecord } from '../../lib/guards';
import type { EventPayload } from '../../realtime/processors';

const logger = createLogger('permissionProc');

export const MEMBER_LIST_REFRESH_DELAY_MS = 400;
const DEFAULT_RANGE = { start: 0, end: 99 };

export interface ProcessorContext {
  userId: string | null;
  /** Absent until the root view hands the request cache to the router. */
  queryClient: QueryCache | null;
}

let memberListTimer: ReturnType<typeof setTimeout> | null = null;

function invalidate(queryClient: ProcessorContext['queryClient'], serverId: string): void {
  void queryClient?.invalidateQueries({ queryKey: serverPermissionsKey(serverId) });
}

type PermissionUpdate = EventPayload<'PERMISSION_UPDATE'>;

function applySeedChanges(payload: PermissionUpdate, serverId: string, ctx: ProcessorContext): void {
  const seed = payload.seed ?? null;
  const myRoleIds = payload.myRoleIds ?? null;
  const hasOverwrites = payload.channelOverwrites !== undefined;

  if (!seedOf(serverId)) {
    if (seed && payload.reason === 'server_joined') {
      const installed: PermissionSeed = toPermissionSeed(seed);
      if (myRoleIds) installed.myRoleIds = myRoleIds;
      if (hasOverwrites) {
        installed.channelOverwrites = toChannelOverwrites(payload.channelOverwrites);
      }
      setPermissionSeeds({ [serverId]: installed });
      invalidate(ctx.queryClient, serverId);
      return;
    }
    logger.warn(`PERMISSION_UPDATE for server ${serverId} but no seed exists — ignoring`);
    return;
  }
  if (seed) updateServerSeed(serverId, toPartialPermissionSeed(seed));
  if (myRoleIds) updateMyRoleIds(serverId, myRoleIds);
  if (hasOverwrites) {
    updateServerSeed(serverId, {
      channelOverwrites: toChannelOverwrites(payload.channelOverwrites),
    });
  }
  invalidate(ctx.queryClient, serverId);
}

function displayRole(role: SeedRole): ServerRoleSummary {
  return {
    id: role.id,
    name: role.name ?? '',
    color: role.color ?? '',
    position: role.position ?? 0,
    hoist: role.hoist ?? false,
  };
}

function scheduleMemberListRefresh(serverId: string): void {
  if (memberListTimer !== null) clearTimeout(memberListTimer);
  memberListTimer = setTimeout(() => {
    memberListTimer = null;
    const host = permissionServerHost.get();
    if (host.getCurrentServer()?.id !== serverId) return;
    const range = host.getMemberListRange(serverId);
    host.requestMemberList(
      serverId,
      range?.start ?? DEFAULT_RANGE.start,
      range?.end ?? DEFAULT_RANGE.end,
    );
  }, MEMBER_LIST_REFRESH_DELAY_MS);
}

/** Roles and member roles shown for the current server follow the update at once. */
function patchDisplayData(payload: PermissionUpdate, serverId: string): void {
  const seedRoles = payload.seed?.roles ?? null;
  const affectedUserId = payload.affectedUserId ?? null;
  const affectedRoleIds = payload.affectedUserRoleIds ?? null;
  const patchesMember = affectedUserId !== null && affectedRoleIds !== null;
  if (!seedRoles && !patchesMember) return;
  const host = permissionServerHost.get();
  const current = host.getCurrentServer();
  if (!current || current.id !== serverId) return;

  let next: Server = current;
  if (seedRoles) {
    const named = toPermissionSeed({ roles: seedRoles }).roles.filter((role) => role.name);
    if (named.length > 0) next = { ...next, custom_roles: named.map(displayRole) };
  }
  if (patchesMember) {
    const memberRoles = isRecord(next.member_roles) ? next.member_roles : {};
    next = { ...next, member_roles: { ...memberRoles, [affectedUserId]: affectedRoleIds } };
  }
  if (next !== current) host.replaceCurrentServer(next);
  scheduleMemberListRefresh(serverId);
}

export function permissionProc(payload: PermissionUpdate, ctx: ProcessorContext): void {
  const { serverId } = payload;
  try {
    applySeedChanges(payload, serverId, ctx);
  } catch (error) {
    logger.error('Failed to handle PERMISSION_UPDATE:', error);
  }
  try {
    patchDisplayData(payload, serverId);
  } catch (error) {
    logger.error('Failed to live-patch role display data:', error);
  }
}
