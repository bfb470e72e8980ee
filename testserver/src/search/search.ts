// Message search over what the caller can read: a channel, a server's channels or one direct
// conversation, with the filter parameters of the web client's search panel.
import { invalid, isReply, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import { channelPlace, directPlace } from '../messages/access';
import type { MessageRecord } from '../messages/store';
import { may } from '../servers/store';
import type { World } from '../world';

const MAX_LIMIT = 100;
const MAX_OFFSET = 100_000;
const SORTS = ['newest', 'oldest', 'relevant'] as const;
type Sort = (typeof SORTS)[number];

export interface SearchFilters {
  words: string[];
  sort: Sort;
  limit: number;
  offset: number;
  authorName: string | null;
  channelName: string | null;
  mentions: string | null;
  has: string[];
  beforeMs: number | null;
  afterMs: number | null;
  pinned: boolean | null;
}

interface Found {
  message: MessageRecord;
  channelName: string | null;
}

function whole(text: string | null, fallback: number, max: number): number | null {
  if (text === null) return fallback;
  if (!/^\d{1,6}$/.test(text)) return null;
  const value = Number(text);
  return value <= max ? value : null;
}

function timeOf(text: string | null): number | null | string {
  if (text === null) return null;
  const ms = Date.parse(text);
  return Number.isFinite(ms) ? ms : 'before and after must be ISO times';
}

const lower = (text: string | null) => (text === null || text.trim() === '' ? null : text.trim().toLowerCase());

/** The filters a query string asks for, or the text of what is wrong with it. */
export function parseSearch(params: URLSearchParams): SearchFilters | string {
  const q = params.get('q') ?? '';
  const limit = whole(params.get('limit'), 25, MAX_LIMIT);
  if (limit === null || limit < 1) return `limit must be a whole number from 1 to ${MAX_LIMIT}`;
  const offset = whole(params.get('offset'), 0, MAX_OFFSET);
  if (offset === null) return `offset must be a whole number up to ${MAX_OFFSET}`;
  const sort = params.get('sort') ?? 'newest';
  if (!(SORTS as readonly string[]).includes(sort)) return 'sort must be newest, oldest or relevant';
  const before = timeOf(params.get('before'));
  const after = timeOf(params.get('after'));
  if (typeof before === 'string') return before;
  if (typeof after === 'string') return after;
  const pinned = params.get('pinned');
  return {
    words: q.trim() === '*' ? [] : q.toLowerCase().split(/\s+/).filter((word) => word !== ''),
    sort: sort as Sort,
    limit,
    offset,
    authorName: lower(params.get('author_name')),
    channelName: lower(params.get('channel_name')),
    mentions: lower(params.get('mentions')),
    has: (params.get('has') ?? '').split(',').map((kind) => kind.trim().toLowerCase()).filter((kind) => kind !== ''),
    beforeMs: before,
    afterMs: after,
    pinned: pinned === null ? null : pinned === 'true',
  };
}

const LINK = /https?:\/\/\S/i;

function attachmentKinds(message: MessageRecord): string[] {
  return message.attachments.map((attachment) => {
    const type = typeof attachment === 'object' && attachment !== null ? (attachment as { contentType?: unknown }).contentType : undefined;
    if (typeof type !== 'string') return 'file';
    if (type.startsWith('image/')) return 'image';
    if (type.startsWith('video/')) return 'video';
    return 'file';
  });
}

function hasKind(message: MessageRecord, kind: string): boolean {
  switch (kind) {
    case 'link':
      return LINK.test(message.content);
    case 'embed':
      return message.embeds.length > 0;
    case 'sticker':
      return message.stickerIds.length + message.externalStickers.length > 0;
    case 'file':
      return message.attachments.length > 0;
    default:
      return attachmentKinds(message).includes(kind);
  }
}

function byAuthor(message: MessageRecord, name: string): boolean {
  return [message.senderName, message.senderUsername, message.author.displayName, message.author.name].some(
    (candidate) => typeof candidate === 'string' && candidate.toLowerCase() === name,
  );
}

export function matches(message: MessageRecord, filters: SearchFilters): boolean {
  const content = message.content.toLowerCase();
  if (!filters.words.every((word) => content.includes(word))) return false;
  if (filters.authorName !== null && !byAuthor(message, filters.authorName)) return false;
  if (filters.mentions !== null && !content.includes(`@${filters.mentions}`)) return false;
  if (!filters.has.every((kind) => hasKind(message, kind))) return false;
  const at = Date.parse(message.createdAt);
  if (filters.beforeMs !== null && at >= filters.beforeMs) return false;
  if (filters.afterMs !== null && at < filters.afterMs) return false;
  if (filters.pinned === true && message.isPinned !== true) return false;
  return true;
}

function relevance(message: MessageRecord, words: readonly string[]): number {
  const content = message.content.toLowerCase();
  return words.reduce((sum, word) => sum + content.split(word).length - 1, 0);
}

function ordered(found: Found[], filters: SearchFilters): Found[] {
  const time = (entry: Found) => Date.parse(entry.message.createdAt);
  if (filters.sort === 'oldest') return found.sort((a, b) => time(a) - time(b));
  if (filters.sort === 'relevant') {
    return found.sort(
      (a, b) => relevance(b.message, filters.words) - relevance(a.message, filters.words) || time(b) - time(a),
    );
  }
  return found.sort((a, b) => time(b) - time(a));
}

function answer(found: Found[], filters: SearchFilters): Reply {
  const all = ordered(found, filters);
  const page = all.slice(filters.offset, filters.offset + filters.limit).map(({ message, channelName }) => ({
    ...message,
    channelName,
  }));
  return ok({ success: true, messages: page, total: all.length });
}

function collect(world: World, key: string, channelName: string | null, filters: SearchFilters): Found[] {
  return world.messages
    .list(key)
    .filter((message) => matches(message, filters))
    .map((message) => ({ message, channelName }));
}

/** A channel (`channel_id`) or every channel of a server the caller sees (`server_id`). */
export function searchChannels(world: World, userId: string, params: URLSearchParams): Reply {
  const filters = parseSearch(params);
  if (typeof filters === 'string') return invalid(filters);
  const channelId = params.get('channel_id');
  if (channelId !== null) {
    const place = channelPlace(world, channelId, userId);
    if (isReply(place) || place.kind !== 'channel') return isReply(place) ? place : notFound('Channel');
    const channel = place.server.channels.find((entry) => entry.id === channelId)!;
    if (filters.channelName !== null && channel.name.toLowerCase() !== filters.channelName) return answer([], filters);
    return answer(collect(world, channelId, channel.name, filters), filters);
  }
  const serverId = params.get('server_id');
  if (!isId(serverId)) return invalid('channel_id or server_id is required');
  const server = world.servers.ofUser(userId).find((entry) => entry.id === serverId);
  if (!server) return notFound('Server');
  const channels = server.channels.filter(
    (channel) =>
      may(server, userId, 'VIEW_CHANNELS', channel.id) &&
      (filters.channelName === null || channel.name.toLowerCase() === filters.channelName),
  );
  return answer(
    channels.flatMap((channel) => collect(world, channel.id, channel.name, filters)),
    filters,
  );
}

export function searchDirect(world: World, userId: string, params: URLSearchParams): Reply {
  const filters = parseSearch(params);
  if (typeof filters === 'string') return invalid(filters);
  const place = directPlace(world, params.get('user_id'), userId);
  if (isReply(place)) return place;
  return answer(collect(world, place.key, null, filters), filters);
}
