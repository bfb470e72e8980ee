import { useQuery } from '@tanstack/react-query';
import { createLogger } from '../../lib/logger';
import {
  computePermissions,
  hasPermission,
  type PermissionSet,
  type SeedRole,
} from '../../lib/permissions/permissions';
import { clock } from '../../lib/clock';
import { createStoreHook } from '../../lib/storeHook';
import {
  currentPermissionUserId,
  permissionActions,
  permissionState,
  seedOf,
} from './permissionStore';
import { serverPermissionsQueryKey } from './queryKeys';

const logger = createLogger('permissionHooks');

export const usePermissionStore = createStoreHook(permissionState, permissionActions);

export interface ServerPermissions {
  serverPermissions: PermissionSet;
  /** Only the channels that have overwrites. */
  channelPermissions: Record<string, PermissionSet>;
  roles: SeedRole[];
  fetchedAt: number;
}

/** The user's sets in one server, straight from its seed. */
export function serverPermissionsFromSeed(serverId: string, userId: string): ServerPermissions {
  const seed = seedOf(serverId);
  if (!seed) {
    logger.warn(`No permission seed for server ${serverId}`);
    return { serverPermissions: 0n, channelPermissions: {}, roles: [], fetchedAt: clock.now() };
  }
  return {
    serverPermissions: computePermissions(seed, userId),
    channelPermissions: Object.fromEntries(
      Object.keys(seed.channelOverwrites).map((channelId) => [
        channelId,
        computePermissions(seed, userId, channelId),
      ]),
    ),
    roles: seed.roles,
    fetchedAt: clock.now(),
  };
}

export function useServerPermissions(serverId: string | null | undefined) {
  const version = usePermissionStore((store) => store._permCacheVersion);
  const userId = currentPermissionUserId();
  return useQuery({
    queryKey: serverPermissionsQueryKey(serverId ?? '', version),
    queryFn: () => serverPermissionsFromSeed(serverId!, userId!),
    enabled: Boolean(userId && serverId),
    staleTime: Infinity,
    gcTime: Infinity,
  });
}

/** Server-level answer only: for gates such as MANAGE_SERVER and MANAGE_CHANNELS. */
export function useServerPermission(
  serverId: string | null | undefined,
  flag: PermissionSet,
): { can: boolean; isLoading: boolean } {
  const { data } = useServerPermissions(serverId);
  if (!data) return { can: false, isLoading: true };
  return { can: hasPermission(data.serverPermissions, flag), isLoading: false };
}
