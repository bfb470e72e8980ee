// The server store and the member list bind themselves here; until then the live patch of role
// display data, the member-list refresh and the current-server diagnostics have nothing to act on.
import type { Server } from '../../lib/records/types';

/** What the permission feature needs of the server store and the member list, which own them. */
export interface PermissionServerHost {
  getCurrentServer(): Server | null;
  replaceCurrentServer(server: Server): void;
  /** The member-list window kept for a server, if any. */
  getMemberListRange(serverId: string): { start?: number; end?: number } | null;
  /** Sends REQUEST_MEMBER_LIST for that window. */
  requestMemberList(serverId: string, start: number, end: number): void;
}

let host: PermissionServerHost | null = null;

export function bindPermissionServerHost(next: PermissionServerHost | null): void {
  host = next;
}

export function permissionServerHost(): PermissionServerHost | null {
  return host;
}
