// What the channel view needs of the application and of features built beside or after it;
// compose() fills every entry.
import type { ComponentType } from 'react';
import { definePort } from '../../lib/port';
import type { Channel, Server } from '../../lib/records/types';

export interface ChannelListProps {
  serverId: string;
  onChannelSelect: (channel: Channel | null) => void;
  currentServer: Pick<Server, 'id' | 'name' | 'ownerId' | 'description'> | null;
  width?: number;
}

export interface MemberListProps {
  serverId: string;
  /** The index of the last member row on screen, as the list scrolls. */
  onScroll: (lastVisibleIndex: number) => void;
}

export type ScreeningStatus = 'pending_acceptance' | 'pending_approval' | 'accepted' | null;

export interface ChannelViewPorts {
  resolveChannelForServer(serverId: string): string | null;
  ChannelList: ComponentType<ChannelListProps>;
  MemberList: ComponentType<MemberListProps>;
  /** The member-list window over the gateway while the list is shown. */
  memberList: {
    show(serverId: string): void;
    scroll(lastVisibleIndex: number): void;
    leave(): void;
  };
  screening: {
    statusOf(serverId: string): ScreeningStatus;
    accept(serverId: string): Promise<ScreeningStatus>;
  };
  loadServerEmojis(serverId: string): void;
  fetchPins(channelId: string): void;
  /** The profile card of a message's author, at the pointer. */
  showProfileCard(userId: string, anchor: { x: number; y: number } | null): void;
  openModal<P extends object>(component: ComponentType<P & { isOpen: boolean; onClose: () => void }>, props: P): void;
}

export const channelViewPorts = definePort<ChannelViewPorts>('Channel view ports');

export const ports = () => channelViewPorts.get();
