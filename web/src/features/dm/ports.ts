// What the direct-message page needs of features built after it; compose() fills every entry.
import type { ReactNode } from 'react';
import { definePort } from '../../lib/port';

export interface DmPorts {
  /** The call pieces above the timeline and the header's call button, for a peer. */
  callControls(peerId: string, isFriend: boolean): ReactNode;
  /** Loads the reactions of these messages through the batch loader. */
  prefetchReactions(messageIds: readonly string[]): void;
  /** The user report dialog. */
  openUserReport(userId: string, name: string): void;
  showProfileCard(userId: string, anchor: { x: number; y: number } | null): void;
}

export const dmPorts = definePort<DmPorts>('Direct message ports');

export const ports = () => dmPorts.get();
