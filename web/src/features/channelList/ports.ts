// What the channel list needs of features built after it; compose() fills every entry.
import { definePort } from '../../lib/port';
import type { Channel, Server } from '../../lib/records/types';
import type { VoiceOccupant } from './voiceOccupants';

export type MuteDuration = '15m' | '1h' | '3h' | '8h' | '24h' | 'permanent';

export interface ChannelListPorts {
  /** The notification preferences: whether a channel is muted, and muting it. */
  notifications: {
    isChannelMuted(channelId: string): boolean;
    muteChannel(channelId: string, duration: MuteDuration | 'unmute'): Promise<{ success: boolean; error?: string }>;
  };
  /** The channel dialogs. */
  dialogs: {
    editChannel(channel: Channel): void;
    channelPermissions(channel: Channel): void;
    channelWebhooks(channel: Channel): void;
    invite(server: Pick<Server, 'id' | 'name'>, inviteCode: string): void;
  };
  /** The profile card of a voice participant. */
  showProfile(occupant: VoiceOccupant, serverId: string): void;
  /** The voice participant menu of the in-call view. */
  openParticipantMenu(occupant: VoiceOccupant, at: { x: number; y: number; serverId: string; channelId: string }): void;
}

export const channelListPorts = definePort<ChannelListPorts>('Channel list ports');
