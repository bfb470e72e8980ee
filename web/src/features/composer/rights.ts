// What the user may do in the composer, from the bulk permission cache: the channel's entry, else
// the server's; without a server or an entry every check passes.
import { hasPermission, PERMISSIONS, type PermissionSet } from '../../lib/permissions/permissions';
import { usePermissionStore, type BulkPermissionEntry } from '../permissions';

export interface ComposerRights {
  canSend: boolean;
  canAttach: boolean;
  canEmbed: boolean;
  isAdmin: boolean;
}

const ALL: ComposerRights = { canSend: true, canAttach: true, canEmbed: true, isAdmin: true };

export function composerRights(entry: BulkPermissionEntry | undefined, channelId: string): ComposerRights {
  if (!entry) return ALL;
  const { server, channels } = entry.data.permissions;
  const set: PermissionSet = Object.hasOwn(channels, channelId) ? channels[channelId]!.permissions : server;
  return {
    canSend: hasPermission(set, PERMISSIONS.SEND_MESSAGES),
    canAttach: hasPermission(set, PERMISSIONS.ATTACH_FILES),
    canEmbed: hasPermission(set, PERMISSIONS.EMBED_LINKS),
    isAdmin: hasPermission(server, PERMISSIONS.ADMINISTRATOR),
  };
}

export function useComposerRights(serverId: string | null, channelId: string): ComposerRights {
  const entry = usePermissionStore((store) =>
    serverId !== null && Object.hasOwn(store.bulkPermissionCache, serverId)
      ? (store.bulkPermissionCache[serverId] as BulkPermissionEntry)
      : undefined,
  );
  return composerRights(entry, channelId);
}
