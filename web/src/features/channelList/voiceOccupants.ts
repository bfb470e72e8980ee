// Who is in which voice channel, from the gateway's voice states: one entry per server, channel
// and user. A user is in one channel of a server at a time; `_remove` or no channel takes them out.
import { proxy } from 'valtio';
import { createLogger } from '../../lib/logger';
import { own } from '../../lib/guards';
import type { Member } from '../../lib/records/types';
import { guardedProcessor, type EventPayload, type ProcessorTable } from '../../realtime/processors';

const logger = createLogger('voiceOccupants');

export interface VoiceState {
  userId: string;
  serverId: string;
  channelId: string;
  selfMute?: boolean;
  selfDeaf?: boolean;
  selfVideo?: boolean;
  selfStream?: boolean;
  serverMute?: boolean;
  serverMuted?: boolean;
  serverDeaf?: boolean;
  nickname?: string;
  userName?: string;
  avatarUrl?: string | null;
}

/** Server id to channel id to user id to the user's voice state. */
export const voiceOccupancy = proxy<{ states: Record<string, Record<string, Record<string, VoiceState>>> }>({
  states: {},
});

export interface VoiceOccupant {
  id: string;
  username: string;
  avatarUrl: string | null;
  isMuted: boolean;
  isDeafened: boolean;
  isCameraOn: boolean;
  isScreenSharing: boolean;
  selfMute: boolean;
  serverMute: boolean;
  selfDeaf: boolean;
  serverDeaf: boolean;
}

function withoutUser(channels: Record<string, Record<string, VoiceState>>, userId: string) {
  const next: Record<string, Record<string, VoiceState>> = {};
  for (const [channelId, users] of Object.entries(channels)) {
    if (!Object.hasOwn(users, userId)) {
      next[channelId] = users;
      continue;
    }
    const { [userId]: _left, ...rest } = users;
    if (Object.keys(rest).length > 0) next[channelId] = rest;
  }
  return next;
}

function stateOf(payload: EventPayload<'VOICE_STATE_UPDATE'>, serverId: string, channelId: string): VoiceState {
  const { userId, selfMute, selfDeaf, selfVideo, selfStream, serverMute, serverMuted, serverDeaf, nickname, userName, avatarUrl } = payload;
  return { userId, serverId, channelId, selfMute, selfDeaf, selfVideo, selfStream, serverMute, serverMuted, serverDeaf, nickname, userName, avatarUrl };
}

export function applyVoiceState(payload: EventPayload<'VOICE_STATE_UPDATE'>): void {
  const { serverId, channelId, userId, _remove } = payload;
  // Direct calls carry no server: they have no channel in a list.
  if (!serverId) return;
  const channels = withoutUser(own(voiceOccupancy.states, serverId) ?? {}, userId);
  if (!_remove && channelId) {
    channels[channelId] = { ...(own(channels, channelId) ?? {}), [userId]: stateOf(payload, serverId, channelId) };
  }
  voiceOccupancy.states = { ...voiceOccupancy.states, [serverId]: channels };
}

export const voiceOccupantProc: ProcessorTable = {
  VOICE_STATE_UPDATE: guardedProcessor('VOICE_STATE_UPDATE', applyVoiceState, (error) =>
    logger.error('VOICE_STATE_UPDATE error:', error),
  ),
};

export function resetVoiceOccupancy(): void {
  voiceOccupancy.states = {};
}

/** The rows under a channel: the member's server nickname and avatar first, then the state's. */
export function occupantsOf(
  states: Readonly<Record<string, VoiceState>> | undefined,
  members: readonly Pick<Member, 'userId' | 'nickname' | 'serverAvatar'>[],
): VoiceOccupant[] {
  const seen = new Set<string>();
  const rows: VoiceOccupant[] = [];
  for (const state of Object.values(states ?? {})) {
    if (seen.has(state.userId)) continue;
    seen.add(state.userId);
    const member = members.find((entry) => entry.userId === state.userId);
    const serverMute = state.serverMuted ?? state.serverMute ?? false;
    const serverDeaf = state.serverDeaf ?? false;
    rows.push({
      id: state.userId,
      username: member?.nickname || state.nickname || state.userName || `User ${state.userId.slice(0, 6)}`,
      avatarUrl: member?.serverAvatar || state.avatarUrl || null,
      isMuted: Boolean(state.selfMute) || serverMute,
      isDeafened: Boolean(state.selfDeaf) || serverDeaf,
      isCameraOn: state.selfVideo ?? false,
      isScreenSharing: state.selfStream ?? false,
      selfMute: state.selfMute ?? false,
      serverMute,
      selfDeaf: state.selfDeaf ?? false,
      serverDeaf,
    });
  }
  return rows;
}
