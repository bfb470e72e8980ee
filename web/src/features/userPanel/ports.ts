// What the user panel needs of features above it or not built yet; compose() fills it.
import type { ReactNode } from 'react';
import { definePort } from '../../lib/port';

export interface UserPanelPorts {
  /** The panel's in-call half (header, ping, device controls, leave); null out of a call. */
  callSection(): ReactNode | null;
}

export const userPanelPorts = definePort<UserPanelPorts>('User panel ports');
