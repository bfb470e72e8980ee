// The call signalling on the shared Socket.IO server: "voiceConnect" answered by
// VOICE_SERVER_UPDATE with a media token (or by "voiceError" with a code), "voiceDisconnect",
// "voiceConnectionConfirmed" and "joinRoom"; on the gateway, the moderators' "serverMuteUser" and
// "serverDeafenUser" and the user's own "voiceStateUpdate"; and CALL_SYNC after each authentication.
import type { CallMessageHandler, CallSignalling, ClientMessageHandler } from '../gateway/gateway';
import { isId, newId } from '../ids';
import type { UserRecord, World } from '../world';
import {
  accessOf,
  announce,
  callToJoin,
  isRefusal,
  joinCall,
  leaveCall,
  statusUpdate,
  voiceStateOf,
} from './lifecycle';
import { mediaRoom, mintMediaToken, type MediaSettings } from './media';
import { participantList, publicCall, roomOf, type CallRecord, type VoiceFlags } from './registry';
import { voiceChannelOf, voiceRights } from './rights';

export const VOICE_ERRORS = {
  invalid: 'VOICE_INVALID_REQUEST',
  unauthorized: 'VOICE_UNAUTHORIZED',
  notFound: 'VOICE_CALL_NOT_FOUND',
  forbidden: 'VOICE_PERMISSION_DENIED',
  full: 'VOICE_CALL_FULL',
  server: 'VOICE_SERVER_ERROR',
} as const;

type Emit = (event: string, payload: Record<string, unknown>) => void;

function flagsOf(payload: Record<string, unknown>): VoiceFlags | null {
  const flags = { selfMute: false, selfDeaf: false, selfVideo: false, selfStream: false };
  for (const key of Object.keys(flags) as (keyof VoiceFlags)[]) {
    const value = payload[key];
    if (value === undefined) continue;
    if (typeof value !== 'boolean') return null;
    flags[key] = value;
  }
  return flags;
}

/** A scripted answer that stands in for the real one; true when one was used. */
function scripted(world: World, userId: string, emit: Emit): boolean {
  const { faults } = world.calls;
  if (faults.withheld.has(userId)) return true;
  const queued = faults.voiceErrors.get(userId);
  const error = queued?.shift();
  if (!error) return false;
  if (queued?.length === 0) faults.voiceErrors.delete(userId);
  emit('voiceError', error);
  return true;
}

function voiceConnect(world: World, media: MediaSettings): CallMessageHandler {
  return (connection, payload) => {
    const { userId, emit } = connection;
    const fail = (code: string, message: string) => emit('voiceError', { code, message });
    if (scripted(world, userId, emit)) return;
    const { callId } = payload;
    const flags = flagsOf(payload);
    if (!isId(callId) || flags === null) {
      fail(VOICE_ERRORS.invalid, 'callId and the voice flags are required');
      return;
    }
    const user = world.users.get(userId) as UserRecord;
    const found = callToJoin(world, callId, user);
    if (isRefusal(found)) {
      if (found.kind === 'forbidden') {
        fail(VOICE_ERRORS.forbidden, 'You do not have permission to connect to this channel');
      } else fail(VOICE_ERRORS.notFound, 'Call not found');
      return;
    }
    const { call, rights } = found;
    if (!call.participants.has(userId) && call.participants.size >= call.config.maxParticipants) {
      fail(VOICE_ERRORS.full, 'This call is full');
      return;
    }
    // One voice connection per user: joining another call leaves the one before.
    const previous = world.calls.voice.get(userId);
    if (previous !== undefined && previous !== call.id) {
      connection.leave(roomOf(previous));
      const left = world.calls.calls.get(previous);
      if (left) leaveCall(world, left, userId);
    }
    world.calls.voice.set(userId, call.id);
    connection.join(roomOf(call.id));
    joinCall(world, call, user, flags);
    const connectionId = newId();
    mintMediaToken(media, call.id, { userId, name: user.name }, rights).then(
      (token) => {
        emit('VOICE_SERVER_UPDATE', { callId: call.id, token, endpoint: media.url, connectionId });
        emit('callJoinSuccess', {
          callId: call.id,
          callType: call.callType,
          context: call.context,
          participants: participantList(call),
        });
      },
      () => fail(VOICE_ERRORS.server, 'Could not issue a media token'),
    );
  };
}

/** Leaves the user's voice call, also from a connection opened after the one that joined it. */
const voiceDisconnect =
  (world: World): CallMessageHandler =>
  (connection) => {
    const callId = world.calls.voice.get(connection.userId);
    world.calls.voice.delete(connection.userId);
    const call = callId === undefined ? undefined : world.calls.calls.get(callId);
    if (!call) return;
    connection.leave(roomOf(call.id));
    leaveCall(world, call, connection.userId);
  };

const voiceConnectionConfirmed =
  (world: World): CallMessageHandler =>
  ({ userId }, { callId }) => {
    const call = isId(callId) ? world.calls.calls.get(callId) : undefined;
    const entry = call?.participants.get(userId);
    if (!call || !entry) return;
    entry.connected = true;
    statusUpdate(world, call);
  };

const joinRoom =
  (world: World): CallMessageHandler =>
  ({ userId, emit }, { roomName }) => {
    const callId = typeof roomName === 'string' ? /^call-(.+)$/.exec(roomName)?.[1] : undefined;
    const call = callId === undefined ? undefined : world.calls.calls.get(callId);
    if (!call?.participants.has(userId)) {
      emit('error', { message: 'Room not found' });
      return;
    }
    emit('joinedRoom', { roomName: mediaRoom(call.id) });
  };

/** The calls a user hears of: their DM calls and the calls of their servers' voice channels. */
export function callsOf(world: World, userId: string): CallRecord[] {
  return [...world.calls.calls.values()].filter((call) => !isRefusal(accessOf(world, call, userId)));
}

export function callSignalling(world: World, media: MediaSettings): CallSignalling {
  return {
    handlers: new Map<string, CallMessageHandler>([
      ['voiceConnect', voiceConnect(world, media)],
      ['voiceDisconnect', voiceDisconnect(world)],
      ['voiceConnectionConfirmed', voiceConnectionConfirmed(world)],
      ['joinRoom', joinRoom(world)],
    ]),
    refused(event, emit) {
      if (event === 'voiceConnect') {
        emit('voiceError', { code: VOICE_ERRORS.unauthorized, message: 'Invalid or expired token' });
      }
    },
    authenticated(userId, emit) {
      emit('CALL_SYNC', { calls: callsOf(world, userId).map(publicCall) });
    },
  };
}

type Moderation = 'serverMute' | 'serverDeaf';

/** "serverMuteUser" / "serverDeafenUser": a moderator flips a participant's server flag. */
function moderate(world: World, flag: Moderation): ClientMessageHandler {
  return (userId, { targetUserId, serverId, channelId }, reply) => {
    const refuse = (message: string) => reply('error', { message });
    if (!isId(targetUserId) || !isId(serverId) || !isId(channelId)) {
      refuse('targetUserId, serverId and channelId are required');
      return;
    }
    const found = voiceChannelOf(world, channelId, userId);
    if (!found || found.server.id !== serverId) {
      refuse('Voice channel not found');
      return;
    }
    const rights = voiceRights(found.server, userId, channelId);
    if (!(flag === 'serverMute' ? rights.muteMembers : rights.deafenMembers)) {
      refuse(`You do not have permission to ${flag === 'serverMute' ? 'mute' : 'deafen'} members`);
      return;
    }
    const call = world.calls.calls.get(channelId);
    const entry = call?.participants.get(targetUserId);
    if (!call || !entry) {
      refuse('Member in that voice channel not found');
      return;
    }
    entry[flag] = !entry[flag];
    announce(world, call, 'VOICE_STATE_UPDATE', voiceStateOf(call, entry));
    world.calls.signal(
      call.id,
      flag === 'serverMute' ? 'participantServerMuted' : 'participantServerDeafened',
      { userId: entry.userId, [flag]: entry[flag] },
    );
  };
}

/** "voiceStateUpdate": the user's own flags in the call they are connected to, told to its members. */
const voiceStateUpdate =
  (world: World): ClientMessageHandler =>
  (userId, payload, reply) => {
    const flags = flagsOf(payload);
    const callId = world.calls.voice.get(userId);
    const call = callId === undefined ? undefined : world.calls.calls.get(callId);
    const entry = call?.participants.get(userId);
    if (!flags || !call || !entry) {
      reply('error', { message: flags ? 'Not in a voice call' : 'The voice flags must be true or false' });
      return;
    }
    for (const key of Object.keys(flags) as (keyof VoiceFlags)[]) {
      if (payload[key] !== undefined) entry[key] = flags[key];
    }
    if (call.callType === 'server_channel') announce(world, call, 'VOICE_STATE_UPDATE', voiceStateOf(call, entry));
    statusUpdate(world, call);
  };

export function moderationHandlers(world: World): Map<string, ClientMessageHandler> {
  return new Map([
    ['serverMuteUser', moderate(world, 'serverMute')],
    ['serverDeafenUser', moderate(world, 'serverDeaf')],
    ['voiceStateUpdate', voiceStateUpdate(world)],
  ]);
}
