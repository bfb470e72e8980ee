// Control calls for tests: seed history, script send faults, and read a conversation as stored.
import { CONTROL_PREFIX } from '../control';
import { invalid, isReply, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import { isJsonObject, type JsonObject, type Route } from '../routes';
import type { UserRecord, World } from '../world';
import type { Place } from './access';
import { parseSendFault } from './faults';
import { seedMessages, seedScript, type ScriptedMessage } from './seed';
import { directKey } from './store';

const PREFIX = `${CONTROL_PREFIX}messages`;
const MAX_SEED = 5000;

/** A channel of any server, or the direct conversation of two users, named without a caller. */
function placeNamed(world: World, names: JsonObject): Place | Reply {
  if (names.channelId !== undefined && names.channelId !== null) {
    const channelId = names.channelId;
    const server = isId(channelId)
      ? [...world.servers.servers.values()].find((entry) =>
          entry.channels.some((channel) => channel.id === channelId),
        )
      : undefined;
    if (!server) return notFound('Channel');
    return { kind: 'channel', key: channelId as string, server, channelId: channelId as string };
  }
  const { userId, peerId } = names;
  if (!isId(userId) || !isId(peerId)) {
    return invalid('channelId, or userId and peerId, are required');
  }
  if (!world.users.has(userId) || !world.users.has(peerId)) return notFound('User');
  return { kind: 'direct', key: directKey(userId, peerId), userIds: [userId, peerId] };
}

function authorsOf(world: World, place: Place, authorIds: unknown): UserRecord[] | string {
  const ids =
    authorIds === undefined
      ? place.kind === 'channel'
        ? [place.server.ownerId]
        : place.userIds
      : authorIds;
  if (!Array.isArray(ids) || ids.length === 0) return 'authorIds must be a non-empty list';
  const allowed = place.kind === 'channel' ? place.server.members : place.userIds;
  const authors = ids.map((id) => (allowed.includes(id) ? world.users.get(id) : undefined));
  if (authors.some((author) => author === undefined)) {
    return 'Every author must be a member of the channel or a user of the conversation';
  }
  return authors as UserRecord[];
}

const KINDS = ['messageType', 'systemMessageData', 'callData'] as const;

/** A scripted message: authorId (a member), content, createdAt (ISO time) and an optional kind. */
function scripted(world: World, place: Place, entry: unknown): ScriptedMessage | string {
  if (!isJsonObject(entry)) return 'Each scripted message must be an object';
  const authors = authorsOf(world, place, [entry.authorId]);
  if (typeof authors === 'string') return authors;
  if (typeof entry.content !== 'string') return 'content must be text';
  const createdAtMs = typeof entry.createdAt === 'string' ? Date.parse(entry.createdAt) : NaN;
  if (!Number.isFinite(createdAtMs)) return 'createdAt must be an ISO time';
  const { messageType, systemMessageData, callData } = entry;
  if (messageType !== undefined && typeof messageType !== 'number' && typeof messageType !== 'string') {
    return 'messageType must be a number or text';
  }
  for (const key of KINDS.slice(1)) {
    if (entry[key] !== undefined && !isJsonObject(entry[key])) return `${key} must be an object`;
  }
  return {
    author: authors[0] as UserRecord,
    content: entry.content,
    createdAtMs,
    ...(messageType === undefined ? {} : { messageType }),
    ...(systemMessageData === undefined ? {} : { systemMessageData: systemMessageData as JsonObject }),
    ...(callData === undefined ? {} : { callData: callData as JsonObject }),
  };
}

function seedScripted(world: World, place: Place, entries: unknown[]): Reply {
  if (entries.length < 1 || entries.length > MAX_SEED) {
    return invalid(`messages must hold 1 to ${MAX_SEED} entries`);
  }
  const script: ScriptedMessage[] = [];
  for (const entry of entries) {
    const message = scripted(world, place, entry);
    if (typeof message === 'string') return invalid(message);
    script.push(message);
  }
  return ok({ success: true, ids: seedScript(world, place, script).map((record) => record.id) });
}

function seed(world: World, body: unknown): Reply {
  if (!isJsonObject(body)) return invalid('Expected a JSON object');
  if (Array.isArray(body.messages)) {
    const place = placeNamed(world, body);
    return isReply(place) ? place : seedScripted(world, place, body.messages);
  }
  const count = body.count;
  if (!Number.isInteger(count) || (count as number) < 1 || (count as number) > MAX_SEED) {
    return invalid(`count must be a whole number from 1 to ${MAX_SEED}`);
  }
  const place = placeNamed(world, body);
  if (isReply(place)) return place;
  const authors = authorsOf(world, place, body.authorIds);
  if (typeof authors === 'string') return invalid(authors);
  const records = seedMessages(world, place, authors, count as number);
  return ok({ success: true, ids: records.map((record) => record.id) });
}

export const messageControlRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: `${PREFIX}/seed`,
    handle: ({ world, body }) => seed(world, body),
  },
  {
    method: 'GET',
    path: PREFIX,
    handle({ world, url }) {
      const place = placeNamed(world, Object.fromEntries(url.searchParams));
      if (isReply(place)) return place;
      return ok({ messages: world.messages.list(place.key) });
    },
  },
  {
    method: 'POST',
    path: `${PREFIX}/send-faults`,
    handle({ world, body }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const fault = parseSendFault(body);
      if (typeof fault === 'string') return invalid(fault);
      world.messages.sendFaults.push(fault);
      return ok({ fault }, 201);
    },
  },
  {
    method: 'DELETE',
    path: `${PREFIX}/send-faults`,
    handle({ world }) {
      world.messages.sendFaults = [];
      return { status: 204 };
    },
  },
];
