// The server store and its member list, which import this feature; compose() hands them over.
import { definePort } from '../../lib/port';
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

export const permissionServerHost = definePort<PermissionServerHost>('Permission server host');
