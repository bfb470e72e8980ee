// Starting, joining, leaving and ending calls, shared by the REST routes and the call signalling,
// with the realtime events each step sends: gateway events to the users a call concerns, and
// call-signalling events to the connections in its room.
import { newId } from '../ids';
import type { JsonObject } from '../routes';
import type { ServerRecord } from '../servers/store';
import type { UserRecord, World } from '../world';
import {
  dmUsers,
  MAX_PARTICIPANTS,
  NO_FLAGS,
  participantList,
  publicCall,
  type CallConfig,
  type CallRecord,
  type Participant,
  type VoiceFlags,
} from './registry';
import { DM_RIGHTS, voiceChannelOf, voiceRights, type VoiceRights } from './rights';

/** The users that hear of a call on the gateway: a DM call's two, a channel call's server. */
export function audienceOf(world: World, call: CallRecord): string[] {
  if (call.callType === 'dm') return dmUsers(call);
  return world.servers.servers.get(call.serverId ?? '')?.members ?? [];
}

export function announce(world: World, call: CallRecord, event: string, payload: JsonObject) {
  for (const userId of audienceOf(world, call)) world.publish(userId, event, payload);
}

const DEFAULT_CONFIG: CallConfig = {
  isVideo: false,
  maxParticipants: MAX_PARTICIPANTS,
  recordingEnabled: false,
};

export function startDmCall(
  world: World,
  initiator: UserRecord,
  recipient: UserRecord,
  config: Partial<CallConfig>,
): CallRecord {
  const call: CallRecord = {
    id: newId(),
    callType: 'dm',
    status: 'ringing',
    initiatorId: initiator.id,
    initiatorName: initiator.name,
    dmRecipientId: recipient.id,
    serverId: null,
    channelId: null,
    createdAt: new Date().toISOString(),
    ringing: [recipient.id],
    participants: new Map(),
    context: { recipientId: recipient.id, recipientName: recipient.name },
    config: { ...DEFAULT_CONFIG, ...config },
  };
  world.calls.calls.set(call.id, call);
  announce(world, call, 'CALL_CREATE', publicCall(call));
  return call;
}

/** A voice channel's call; its id is the channel's. */
export function startChannelCall(
  world: World,
  initiator: UserRecord,
  server: ServerRecord,
  channelId: string,
  config: Partial<CallConfig> = {},
): CallRecord {
  const channel = server.channels.find((c) => c.id === channelId);
  const call: CallRecord = {
    id: channelId,
    callType: 'server_channel',
    status: 'active',
    initiatorId: initiator.id,
    initiatorName: initiator.name,
    dmRecipientId: null,
    serverId: server.id,
    channelId,
    createdAt: new Date().toISOString(),
    ringing: [],
    participants: new Map(),
    context: { serverId: server.id, channelId, channelName: channel?.name ?? '' },
    config: { ...DEFAULT_CONFIG, ...config },
  };
  world.calls.calls.set(call.id, call);
  announce(world, call, 'CALL_CREATE', publicCall(call));
  return call;
}

export type Refusal = { kind: 'not_found' } | { kind: 'forbidden' } | { kind: 'full' };

/** A call the user may see: a DM call's own two users, a channel call's members with CONNECT. */
export function accessOf(
  world: World,
  call: CallRecord,
  userId: string,
): VoiceRights | Refusal {
  if (call.callType === 'dm') {
    return dmUsers(call).includes(userId) ? DM_RIGHTS : { kind: 'not_found' };
  }
  const found = voiceChannelOf(world, call.id, userId);
  if (!found) return { kind: 'not_found' };
  const rights = voiceRights(found.server, userId, call.id);
  return rights.connect ? rights : { kind: 'forbidden' };
}

export function isRefusal<T extends object>(value: T | Refusal): value is Refusal {
  return 'kind' in value;
}

/** The call to join: an existing one, or a voice channel's call that starts with its first join. */
export function callToJoin(
  world: World,
  callId: string,
  user: UserRecord,
): { call: CallRecord; rights: VoiceRights } | Refusal {
  const existing = world.calls.calls.get(callId);
  if (existing) {
    const rights = accessOf(world, existing, user.id);
    return isRefusal(rights) ? rights : { call: existing, rights };
  }
  const found = voiceChannelOf(world, callId, user.id);
  if (!found) return { kind: 'not_found' };
  const rights = voiceRights(found.server, user.id, callId);
  if (!rights.connect) return { kind: 'forbidden' };
  return { call: startChannelCall(world, user, found.server, callId), rights };
}

function participantOf(user: UserRecord, flags: VoiceFlags): Participant {
  return {
    userId: user.id,
    name: user.name,
    username: user.username,
    avatarUrl: user.avatarUrl,
    joinedAt: new Date().toISOString(),
    ...flags,
    serverMute: false,
    serverDeaf: false,
    connected: false,
  };
}

/** A call's voice state of one participant, as VOICE_STATE_UPDATE carries it. */
export function voiceStateOf(call: CallRecord, entry: Participant, removed = false) {
  return {
    userId: entry.userId,
    ...(call.callType === 'dm' ? { callId: call.id } : { serverId: call.serverId }),
    channelId: call.callType === 'dm' ? call.id : call.channelId,
    selfMute: entry.selfMute,
    selfDeaf: entry.selfDeaf,
    selfVideo: entry.selfVideo,
    selfStream: entry.selfStream,
    serverMute: entry.serverMute,
    serverDeaf: entry.serverDeaf,
    avatarUrl: entry.avatarUrl,
    ...(removed ? { _remove: true } : {}),
  };
}

/** Puts the user into the call (again: the flags are updated); false when the call is full. */
export function joinCall(
  world: World,
  call: CallRecord,
  user: UserRecord,
  flags: Partial<VoiceFlags> = {},
): boolean {
  const present = call.participants.get(user.id);
  if (!present && call.participants.size >= call.config.maxParticipants) return false;
  const entry = present
    ? { ...present, ...flags }
    : participantOf(user, { ...NO_FLAGS, ...flags });
  call.participants.set(user.id, entry);
  call.ringing = call.ringing.filter((id) => id !== user.id);
  if (call.callType === 'dm' && user.id !== call.initiatorId) call.status = 'active';
  const participants = participantList(call);
  announce(world, call, 'CALL_UPDATE', {
    callId: call.id,
    status: call.status,
    ringing: call.ringing,
    participants,
  });
  if (!present) {
    announce(world, call, 'CALL_USER_JOIN', { callId: call.id, userId: user.id, participants });
  }
  if (call.callType === 'server_channel') {
    announce(world, call, 'VOICE_STATE_UPDATE', voiceStateOf(call, entry));
  }
  world.calls.signal(call.id, 'participantJoined', { callId: call.id, participants });
  return true;
}

export type EndReason = 'ended' | 'cancelled';

/**
 * Ends the call for everyone and forgets it. A DM call's participants get CALL_END, its other user
 * (still rung, or already gone) CALL_DELETE; a channel's call ends with CALL_CHANNEL_END.
 */
export function endCall(world: World, call: CallRecord, reason: EndReason): void {
  world.calls.remove(call);
  if (call.callType === 'dm') {
    const record = {
      callId: call.id,
      callType: call.callType,
      initiatorId: call.initiatorId,
      dmRecipientId: call.dmRecipientId,
    };
    for (const userId of dmUsers(call)) {
      if (call.participants.has(userId)) world.publish(userId, 'CALL_END', { ...record, reason });
      else world.publish(userId, 'CALL_DELETE', record);
    }
  } else {
    announce(world, call, 'CALL_CHANNEL_END', {
      callId: call.id,
      serverId: call.serverId,
      channelId: call.channelId,
    });
  }
  world.calls.signal(call.id, 'callEnded', { callId: call.id, reason });
  world.calls.closeRoom(call.id);
}

/**
 * Takes the user out of the call. An answered DM call ends when fewer than two remain; a ringing
 * one and a channel's call when nobody is left. Leaving a call one is not in changes nothing.
 */
export function leaveCall(world: World, call: CallRecord, userId: string): void {
  const entry = call.participants.get(userId);
  if (!entry) return;
  call.participants.delete(userId);
  if (world.calls.voice.get(userId) === call.id) world.calls.voice.delete(userId);
  if (call.callType === 'server_channel') {
    announce(world, call, 'VOICE_STATE_UPDATE', voiceStateOf(call, entry, true));
  }
  const left = call.participants.size;
  const ends = call.callType === 'dm' && call.status === 'active' ? left < 2 : left === 0;
  if (ends) {
    endCall(world, call, 'ended');
    return;
  }
  const participants = participantList(call);
  announce(world, call, 'CALL_USER_LEAVE', { callId: call.id, userId, participants });
  world.calls.signal(call.id, 'participantLeft', {
    callId: call.id,
    userId,
    remainingParticipants: participants,
  });
}

/** The participants to tell when one's state changed. */
export function statusUpdate(world: World, call: CallRecord): void {
  announce(world, call, 'CALL_STATUS_UPDATE', {
    callId: call.id,
    participants: participantList(call),
  });
}
