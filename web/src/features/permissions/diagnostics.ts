// Console helpers for permission questions in the field; computePermissions traces its steps when
// the page's `__PERM_DEBUG__` is true.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_BACKEND } from '../../lib/api/endpoints';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import {
  clearPermissionCacheFor,
  loadServerPermissions,
  permissionState,
  seedOf,
  type BulkPermissionData,
} from './permissionStore';
import { permissionServerHost } from './serverHost';

const logger = createLogger('permissionDiagnostics');

export interface PermissionDiagnostics {
  debugPermissions(serverId?: string): void;
  refreshPermissions(serverId?: string, force?: boolean): Promise<BulkPermissionData | null>;
  debugUserMembership(serverId?: string): Promise<unknown>;
}

function serverOrCurrent(serverId?: string): string | null {
  return serverId ?? permissionServerHost.get().getCurrentServer()?.id ?? null;
}

export const permissionDiagnostics: PermissionDiagnostics = {
  debugPermissions(serverId) {
    const id = serverOrCurrent(serverId);
    if (!id) return logger.warn('No server selected');
    const cache = Object.hasOwn(permissionState.bulkPermissionCache, id)
      ? permissionState.bulkPermissionCache[id]
      : null;
    logger.info(`[PERM] server ${id}`, { seed: seedOf(id) ?? null, cache });
  },

  async refreshPermissions(serverId, force = true) {
    const id = serverOrCurrent(serverId);
    if (!id) return null;
    if (force) clearPermissionCacheFor(id);
    return loadServerPermissions(id, force);
  },

  async debugUserMembership(serverId) {
    const id = serverOrCurrent(serverId);
    if (!id) return null;
    try {
      const report = await apiFetch(`${API_BACKEND}/debug/user-membership/${pathSegment(id)}`);
      logger.info(`[PERM] membership in ${id}`, report);
      return report;
    } catch (error) {
      logger.error('Membership report failed:', error);
      return null;
    }
  },
};

/** Puts the helpers on the page (window.debugPermissions and its siblings). */
export function installPermissionDiagnostics(target: object = globalThis): void {
  Object.assign(target, permissionDiagnostics);
}
