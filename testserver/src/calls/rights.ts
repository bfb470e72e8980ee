// What a member may do in a server's voice channel, from the server's own role and overwrite
// arithmetic (the web client's permission computation).
import type { ChannelRecord, ServerRecord } from '../servers/store';
import { may } from '../servers/store';
import type { World } from '../world';

export interface VoiceRights {
  connect: boolean;
  speak: boolean;
  useCamera: boolean;
  screenShare: boolean;
  muteMembers: boolean;
  deafenMembers: boolean;
  moveMembers: boolean;
}

export const VOICE_CHANNEL_TYPES = new Set(['voice', 'video']);

export function voiceRights(server: ServerRecord, userId: string, channelId: string): VoiceRights {
  const has = (flag: Parameters<typeof may>[2]) => may(server, userId, flag, channelId);
  // Managing the channel lets a moderator mute and deafen in it, as the client's buttons offer.
  const manages = has('MANAGE_CHANNELS');
  return {
    connect: has('CONNECT'),
    speak: has('SPEAK'),
    useCamera: has('USE_CAMERA'),
    screenShare: has('SCREEN_SHARE'),
    muteMembers: has('MUTE_MEMBERS') || manages,
    deafenMembers: has('DEAFEN_MEMBERS') || manages,
    moveMembers: has('MOVE_MEMBERS'),
  };
}

/** Every right, for a direct-message call: there is no server to take rights from. */
export const DM_RIGHTS: VoiceRights = {
  connect: true,
  speak: true,
  useCamera: true,
  screenShare: true,
  muteMembers: false,
  deafenMembers: false,
  moveMembers: false,
};

export interface VoiceChannel {
  server: ServerRecord;
  channel: ChannelRecord;
}

/** The voice or video channel with this id, in a server the caller is a member of. */
export function voiceChannelOf(
  world: World,
  channelId: string,
  userId: string,
): VoiceChannel | undefined {
  for (const server of world.servers.servers.values()) {
    const channel = server.channels.find((c) => c.id === channelId);
    if (!channel) continue;
    if (!server.members.includes(userId) || !VOICE_CHANNEL_TYPES.has(channel.type)) return undefined;
    return { server, channel };
  }
  return undefined;
}
