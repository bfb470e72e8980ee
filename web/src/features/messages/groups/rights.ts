// The rights a message group acts on, from the bulk permission cache: the manage right and the
// reaction right, per server and channel.
import { hasPermission, PERMISSIONS, type PermissionSet } from '../../../lib/permissions/permissions';
import type { Server } from '../../../lib/records/types';
import { usePermissionStore, type BulkPermissionEntry } from '../../permissions';

export interface MessageRights {
  canManage: boolean;
  canReact: boolean;
}

function setOf(entry: BulkPermissionEntry, channelId: string): PermissionSet {
  const { server, channels } = entry.data.permissions;
  return Object.hasOwn(channels, channelId) ? channels[channelId]!.permissions : server;
}

export function messageRights(
  entry: BulkPermissionEntry | undefined,
  channelId: string,
  isDM: boolean,
): MessageRights {
  if (isDM) return { canManage: false, canReact: true };
  if (!entry) return { canManage: false, canReact: true };
  const set = setOf(entry, channelId);
  const canManage = hasPermission(set, PERMISSIONS.MANAGE_CHANNELS);
  return { canManage, canReact: canManage || hasPermission(set, PERMISSIONS.ADD_REACTIONS) };
}

export function useMessageRights(serverId: string | null, channelId: string, isDM: boolean): MessageRights {
  const entry = usePermissionStore((store) =>
    serverId !== null && Object.hasOwn(store.bulkPermissionCache, serverId)
      ? (store.bulkPermissionCache[serverId] as BulkPermissionEntry)
      : undefined,
  );
  return messageRights(entry, channelId, isDM);
}

/** A server seen without membership: the address says so, or a public server the user is not in. */
export function isPreviewMode(server: Server | null, userId: string | null, search: string): boolean {
  if (new URLSearchParams(search).get('ispreview') === 'true') return true;
  if (!server || (server.type ?? 'private') !== 'public' || !server.members) return false;
  return userId === null || !server.members.includes(userId);
}
