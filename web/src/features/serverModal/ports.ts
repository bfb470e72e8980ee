// What the server dialog needs of stores it may not import; compose() fills it.
import { definePort } from '../../lib/port';

export interface ServerModalPorts {
  /** The screening store's status of the user's membership in a server. */
  setScreeningStatus(serverId: string, status: 'pending_acceptance'): void;
}

export const serverModalPorts = definePort<ServerModalPorts>('Server dialog ports');
