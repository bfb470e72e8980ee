// The call REST routes: start a call, join, leave, cancel, list its participants, and move a member
// between voice channels. Every body of the wrong shape is refused with 400.
import { failure, forbidden, invalid, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import {
  authed,
  isJsonObject,
  type AuthedContext,
  type Handler,
  type JsonObject,
  type RequestContext,
  type Route,
} from '../routes';
import type { UserRecord } from '../world';
import {
  accessOf,
  callToJoin,
  endCall,
  isRefusal,
  joinCall,
  leaveCall,
  startChannelCall,
  startDmCall,
  type Refusal,
} from './lifecycle';
import {
  MAX_PARTICIPANTS,
  participantList,
  publicCall,
  type CallConfig,
  type CallRecord,
} from './registry';
import { voiceChannelOf, voiceRights } from './rights';

const BASE = '/api/calls-v2';
const NO_CONNECT = 'You do not have permission to connect to this channel';

/** Routes whose body must be a JSON object (or, when `optional`, absent). */
function withObjectBody(handle: Handler<AuthedContext>, optional = false): Handler<RequestContext> {
  const inner = authed(handle);
  return (context) => {
    if (context.userId !== null && !isJsonObject(context.body)) {
      if (!(optional && context.body === null)) return invalid('Expected a JSON object');
    }
    return inner(context);
  };
}

function refusal(refused: Refusal): Reply {
  if (refused.kind === 'forbidden') return forbidden(NO_CONNECT);
  if (refused.kind === 'full') return failure(403, 'This call is full', 'call_full');
  return notFound('Call');
}

function configOf(value: unknown): Partial<CallConfig> | string {
  if (value === undefined) return {};
  if (!isJsonObject(value)) return 'config must be an object';
  const config: Partial<CallConfig> = {};
  for (const key of ['isVideo', 'recordingEnabled'] as const) {
    if (value[key] === undefined) continue;
    if (typeof value[key] !== 'boolean') return `config.${key} must be true or false`;
    config[key] = value[key];
  }
  const max = value.maxParticipants;
  if (max !== undefined) {
    if (!Number.isInteger(max) || (max as number) < 2 || (max as number) > MAX_PARTICIPANTS) {
      return `config.maxParticipants must be a whole number from 2 to ${MAX_PARTICIPANTS}`;
    }
    config.maxParticipants = max as number;
  }
  return config;
}

function create({ body, world, userId }: AuthedContext): Reply {
  const user = world.users.get(userId) as UserRecord;
  const { callType, context } = body;
  if (callType !== 'dm' && callType !== 'server_channel') {
    return invalid('callType must be dm or server_channel');
  }
  if (!isJsonObject(context)) return invalid('context must be an object');
  const config = configOf(body.config);
  if (typeof config === 'string') return invalid(config);
  if (callType === 'dm') return createDm(user, context, config, world);
  const { serverId, channelId } = context;
  if (!isId(serverId) || !isId(channelId)) {
    return invalid('context.serverId and context.channelId are required');
  }
  const found = voiceChannelOf(world, channelId, userId);
  if (!found || found.server.id !== serverId) return notFound('Voice channel');
  if (!voiceRights(found.server, userId, channelId).connect) return forbidden(NO_CONNECT);
  const existing = world.calls.calls.get(channelId);
  if (existing) return ok(publicCall(existing));
  return ok(publicCall(startChannelCall(world, user, found.server, channelId, config)), 201);
}

function createDm(
  user: UserRecord,
  context: JsonObject,
  config: Partial<CallConfig>,
  world: AuthedContext['world'],
): Reply {
  const { recipientId } = context;
  if (!isId(recipientId)) return invalid('context.recipientId is required');
  if (recipientId === user.id) return invalid('You cannot call yourself');
  const recipient = world.users.get(recipientId);
  if (!recipient) return notFound('User');
  const existing = world.calls.dmBetween(user.id, recipientId);
  if (existing) return ok(publicCall(existing));
  return ok(publicCall(startDmCall(world, user, recipient, config)), 201);
}

/** The call named by the path, when the caller may see it. */
function namedCall(context: AuthedContext): { call: CallRecord } | { reply: Reply } {
  const callId = context.params.callId as string;
  if (!isId(callId)) return { reply: invalid('Invalid call id') };
  const call = context.world.calls.calls.get(callId);
  if (!call) return { reply: notFound('Call') };
  const access = accessOf(context.world, call, context.userId);
  return isRefusal(access) ? { reply: refusal(access) } : { call };
}

function move({ body, world, userId }: AuthedContext): Reply {
  const { server_id, user_id, from_channel_id, to_channel_id } = body;
  if (![server_id, user_id, from_channel_id, to_channel_id].every(isId)) {
    return invalid('server_id, user_id, from_channel_id and to_channel_id are required');
  }
  const from = voiceChannelOf(world, from_channel_id as string, userId);
  const to = voiceChannelOf(world, to_channel_id as string, userId);
  if (!from || !to || from.server.id !== server_id || to.server.id !== server_id) {
    return notFound('Voice channel');
  }
  for (const channelId of [from_channel_id, to_channel_id] as string[]) {
    if (!voiceRights(from.server, userId, channelId).moveMembers) {
      return forbidden('You do not have permission to move members');
    }
  }
  if (from_channel_id === to_channel_id) return invalid('The member is already in that channel');
  const call = world.calls.calls.get(from_channel_id as string);
  const entry = call?.participants.get(user_id as string);
  if (!call || !entry) return notFound('Member in that voice channel');
  leaveCall(world, call, entry.userId);
  world.publish(entry.userId, 'VOICE_CHANNEL_MOVE', {
    fromChannelId: from_channel_id,
    toChannelId: to_channel_id,
    toCallId: to_channel_id,
    toChannelName: to.channel.name,
    serverId: server_id,
    serverMute: entry.serverMute,
    serverDeaf: entry.serverDeaf,
  });
  return ok({ success: true, message: 'Member moved' });
}

/**
 * The media server's check of a join, for the test room that stands in for it: no access token,
 * only what a media server is shown (its address, the media token, the room and the identity).
 */
const verifyMediaJoin: Route = {
  method: 'POST',
  path: '/media/verify',
  handle({ body, world }) {
    if (!isJsonObject(body)) return invalid('Expected a JSON object');
    const { url, token, room, identity } = body;
    const verified = world.calls.verifyMediaJoin({ url, token, room, identity });
    return typeof verified === 'string' ? forbidden(verified) : ok(verified);
  },
};

export const callRoutes: readonly Route[] = [
  verifyMediaJoin,
  { method: 'POST', path: BASE, handle: withObjectBody(create) },
  {
    method: 'POST',
    path: `${BASE}/:callId/join`,
    handle: withObjectBody((context) => {
      const callId = context.params.callId as string;
      if (!isId(callId)) return invalid('Invalid call id');
      const user = context.world.users.get(context.userId) as UserRecord;
      const found = callToJoin(context.world, callId, user);
      if (isRefusal(found)) return refusal(found);
      if (!joinCall(context.world, found.call, user)) return refusal({ kind: 'full' });
      return ok(publicCall(found.call));
    }, true),
  },
  {
    method: 'POST',
    path: `${BASE}/:callId/leave`,
    handle: withObjectBody((context) => {
      const named = namedCall(context);
      if ('reply' in named) return named.reply;
      leaveCall(context.world, named.call, context.userId);
      return ok({ success: true, message: 'Left the call' });
    }, true),
  },
  {
    method: 'POST',
    path: `${BASE}/:callId/cancel`,
    handle: withObjectBody((context) => {
      const named = namedCall(context);
      if ('reply' in named) return named.reply;
      const found = named.call;
      if (found.callType !== 'dm') return invalid('A channel call cannot be cancelled');
      if (found.initiatorId !== context.userId) {
        return forbidden('Only the caller can cancel this call');
      }
      endCall(context.world, found, 'cancelled');
      return ok({ success: true, message: 'Call cancelled' });
    }, true),
  },
  {
    method: 'GET',
    path: `${BASE}/:callId/participants`,
    handle: authed((context) => {
      const named = namedCall(context);
      if ('reply' in named) return named.reply;
      return ok({ callId: named.call.id, participants: participantList(named.call) });
    }),
  },
  { method: 'POST', path: '/move_member', handle: withObjectBody(move) },
];
