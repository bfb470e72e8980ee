// Unread counts, mention counts and read pointers. Counts come from the server only; the client
// zeroes them when the user reads.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_BACKEND, API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import type { RouterContext } from '../../realtime/eventRouter';
import { guardedProcessor, type EventPayload, type ProcessorTable } from '../../realtime/processors';
import { channelsOf, own, serverStoreState as state } from './state';
import { signedInUserId } from '../auth';
import { ports } from './ports';
import type { Raw } from '../../lib/guards';
import { unreadCountAnswerSchema } from '../../lib/records/answerSchemas';

const logger = createLogger('unread');

export const UNREAD_QUERY_ROOT = 'unread-counts';
const RELEASE_MS = 100;
// Optimistic messages carry their client nonce as a temporary id; the server knows no such id.
const TEMPORARY_ID = /^\d+_[0-9a-z]{9}$/;

const marksInFlight = new Map<string, Promise<void>>();

const countOf = (key: string): number => own(state.unreadCounts, key) ?? 0;
const taskKey = (serverId: string) => `server:${serverId}:task`;
const eventKey = (serverId: string) => `server:${serverId}:event`;

function serverOfChannel(channelId: string): string | null {
  for (const serverId of Object.keys(state.serverChannels)) {
    if (channelsOf(serverId).some((channel) => channel.id === channelId)) return serverId;
  }
  return null;
}

export function updateChannelUnreadCount(
  key: string,
  count: number,
  serverId: string | null = null,
): void {
  const old = countOf(key);
  state.unreadCounts = { ...state.unreadCounts, [key]: count };
  if (serverId === null) return;
  const channels = channelsOf(serverId);
  const total =
    channels.length > 0
      ? channels.reduce((sum, channel) => sum + countOf(channel.id), 0) +
        countOf(taskKey(serverId)) +
        countOf(eventKey(serverId))
      : Math.max(0, (own(state.serverUnreadTotals, serverId) ?? 0) + count - old);
  state.serverUnreadTotals = { ...state.serverUnreadTotals, [serverId]: total };
}

export function clearChannelUnreadCount(channelId: string, serverId: string | null = null): void {
  updateChannelUnreadCount(channelId, 0, serverId);
}

export const getChannelUnreadCount = (channelId: string): number => countOf(channelId);
export const getUnreadCount = getChannelUnreadCount;

export function getServerUnreadTotal(serverId: string): number {
  return own(state.serverUnreadTotals, serverId) ?? 0;
}

export function getServerUnreadCount(serverId: string): number {
  const channels = channelsOf(serverId);
  if (channels.length === 0) return getServerUnreadTotal(serverId);
  return channels.reduce((sum, channel) => sum + countOf(channel.id), 0);
}

export function updateDmUnreadCount(userId: string, count: number): void {
  state.dmUnreadCounts = { ...state.dmUnreadCounts, [userId]: count };
}

export function incrementDmUnreadCount(userId: string): void {
  updateDmUnreadCount(userId, getDmUnreadCount(userId) + 1);
}

export function clearDmUnreadCount(userId: string): void {
  if (!Object.hasOwn(state.dmUnreadCounts, userId)) return;
  const next = { ...state.dmUnreadCounts };
  delete next[userId];
  state.dmUnreadCounts = next;
}

export function getDmUnreadCount(userId: string): number {
  return own(state.dmUnreadCounts, userId) ?? 0;
}

export function setLocalReadState(channelId: string, messageId: string): void {
  state.localReadMessageIds = { ...state.localReadMessageIds, [channelId]: messageId };
}

export function updateMentionCount(channelId: string, n: unknown): void {
  const value = typeof n === 'number' && Number.isFinite(n) ? Math.max(0, n) : 0;
  state.mentionCounts = { ...state.mentionCounts, [channelId]: value };
}

export function getMentionCount(channelId: string): number {
  return Math.max(0, own(state.mentionCounts, channelId) ?? 0);
}

export function getRecentMarkAsRead(channelId: string): number | undefined {
  return own(state._recentMarkAsRead, channelId);
}

export function isManualUnread(channelId: string): boolean {
  return state.manualUnreadChannels.has(channelId);
}

export function setManualUnread(channelId: string, manual: boolean): void {
  if (isManualUnread(channelId) === manual) return;
  const next = new Set(state.manualUnreadChannels);
  if (manual) next.add(channelId);
  else next.delete(channelId);
  state.manualUnreadChannels = next;
}

function knownLastMessageId(channelId: string): string | null {
  try {
    const id = ports().messages.lastMessageId(channelId);
    return id !== null && !TEMPORARY_ID.test(id) ? id : null;
  } catch (error) {
    logger.warn(`Could not read the last message of ${channelId}:`, error);
    return null;
  }
}

/** Marks and acknowledges a read: shared while in flight, released 100 ms after it settles. */
function sharedMark(key: string, run: () => Promise<void>): Promise<void> {
  const existing = marksInFlight.get(key);
  if (existing) return existing;
  const mark = run().finally(() => {
    clock.setTimeout(() => {
      if (marksInFlight.get(key) === mark) marksInFlight.delete(key);
    }, RELEASE_MS);
  });
  marksInFlight.set(key, mark);
  return mark;
}

export function markChannelAsRead(channelId: string): Promise<void> {
  const userId = signedInUserId();
  if (!userId || !channelId || isManualUnread(channelId)) return Promise.resolve();
  return sharedMark(`${userId}-${channelId}`, async () => {
    const lastId = knownLastMessageId(channelId);
    const serverId = serverOfChannel(channelId);
    updateChannelUnreadCount(channelId, 0, serverId);
    state._recentMarkAsRead = { ...state._recentMarkAsRead, [channelId]: clock.now() };
    if (lastId !== null) setLocalReadState(channelId, lastId);
    updateMentionCount(channelId, 0);
    const pointer = own(state.localReadMessageIds, channelId);
    const messageId = lastId ?? (pointer && !TEMPORARY_ID.test(pointer) ? pointer : null);
    try {
      if (messageId === null) {
        await apiFetch(API_ENDPOINTS.MARK_READ, { method: 'POST', body: { channelId } });
      } else {
        const body: Raw = { channelId, messageId, isDm: false };
        if (serverId !== null) body.serverId = serverId;
        await apiFetch(API_ENDPOINTS.UNREAD_ACK, { method: 'POST', body });
      }
    } catch (error) {
      logger.error('Backend API error when marking channel as read:', error);
    }
  });
}

/** The direct-message form: the conversation is keyed by the peer's user id. */
export function markDmAsRead(peerId: string): Promise<void> {
  const userId = signedInUserId();
  if (!userId || !peerId || isManualUnread(peerId)) return Promise.resolve();
  return sharedMark(`${userId}-${peerId}`, async () => {
    const lastId = knownLastMessageId(peerId);
    clearDmUnreadCount(peerId);
    state._recentMarkAsRead = { ...state._recentMarkAsRead, [peerId]: clock.now() };
    if (lastId !== null) setLocalReadState(peerId, lastId);
    const pointer = own(state.localReadMessageIds, peerId);
    const messageId = lastId ?? (pointer && !TEMPORARY_ID.test(pointer) ? pointer : null);
    if (messageId === null) return;
    try {
      await apiFetch(API_ENDPOINTS.UNREAD_ACK, {
        method: 'POST',
        body: { channelId: peerId, messageId, isDm: true },
      });
    } catch (error) {
      logger.error('Backend API error when marking conversation as read:', error);
    }
  });
}

async function unreadFromServer(isDm: boolean, id: string): Promise<number> {
  try {
    const kind = isDm ? 'dm' : 'channel';
    const answer = await apiFetch(`${API_BACKEND}/api/unread/${kind}/${pathSegment(id)}`, {
      schema: unreadCountAnswerSchema,
    });
    return answer.count === undefined ? 1 : Math.max(1, answer.count);
  } catch (error) {
    logger.warn(`Fetching the unread count of ${id} failed:`, error);
    return 1;
  }
}

/** The unread side of MESSAGE_ACK; the message processor hands each ack here. */
export async function applyMessageAck(
  payload: EventPayload<'MESSAGE_ACK'>,
  ctx: RouterContext,
): Promise<void> {
  if (!ctx.userId || payload.userId !== ctx.userId) return;
  const { channelId, messageId = '' } = payload;
  const isDm = payload.isDm === true;
  const serverId = payload.serverId || serverOfChannel(channelId);
  if (payload.manual !== true) {
    setManualUnread(channelId, false);
    if (isDm) clearDmUnreadCount(channelId);
    else updateChannelUnreadCount(channelId, 0, serverId);
    if (messageId) setLocalReadState(channelId, messageId);
    return;
  }
  setManualUnread(channelId, true);
  const after = messageId ? ports().messages.countAfter(channelId, messageId) : null;
  const count = after !== null ? Math.max(1, after) : await unreadFromServer(isDm, channelId);
  if (isDm) updateDmUnreadCount(channelId, count);
  else updateChannelUnreadCount(channelId, count, serverId);
}

type CountUpdate = EventPayload<'UNREAD_COUNT_UPDATE'>;

function applyCountUpdate(update: CountUpdate): void {
  const { channelId = '', serverId = '' } = update;
  if (update.mentionCount !== undefined && channelId) {
    updateMentionCount(channelId, update.mentionCount);
  }
  if (update.mentionCount !== undefined && update.action === undefined) return;
  const decrement = update.action === 'decrement';
  const step = decrement ? -1 : 1;
  const active = channelId !== '' && ports().messages.activeChannelId() === channelId;
  switch (update.contentType) {
    case 'channel':
      if (!channelId || (active && !decrement)) return;
      updateChannelUnreadCount(
        channelId,
        Math.max(0, countOf(channelId) + step),
        serverId || serverOfChannel(channelId),
      );
      return;
    case 'dm':
      if (!channelId || (active && !decrement)) return;
      updateDmUnreadCount(channelId, Math.max(0, getDmUnreadCount(channelId) + step));
      return;
    case 'task':
    case 'calendar':
    case 'event': {
      if (!serverId) return;
      const key = update.contentType === 'task' ? taskKey(serverId) : eventKey(serverId);
      updateChannelUnreadCount(key, Math.max(0, countOf(key) + step), serverId);
      return;
    }
    default:
      if (!channelId) return;
      updateChannelUnreadCount(
        channelId,
        update.count ?? Math.max(0, countOf(channelId) + step),
      );
  }
}

function invalidateUnread(ctx: RouterContext): void {
  void ctx.queryClient?.invalidateQueries({ queryKey: [UNREAD_QUERY_ROOT] });
}

const unreadCountUpdate = guardedProcessor(
  'UNREAD_COUNT_UPDATE',
  (update, ctx) => {
    applyCountUpdate(update);
    invalidateUnread(ctx);
  },
  (error) => logger.error('Failed to handle UNREAD_COUNT_UPDATE:', error),
);

const unreadCountBatch = guardedProcessor(
  'UNREAD_COUNT_BATCH',
  ({ updates }, ctx) => {
    for (const update of updates) applyCountUpdate(update);
    invalidateUnread(ctx);
  },
  (error) => logger.error('Failed to handle UNREAD_COUNT_BATCH:', error),
);

export const countProc: ProcessorTable = {
  UNREAD_COUNT_UPDATE: unreadCountUpdate,
  UNREAD_COUNT_BATCH: unreadCountBatch,
};

export function resetUnreadState(): void {
  marksInFlight.clear();
}

export const unreadActions = {
  updateChannelUnreadCount,
  clearChannelUnreadCount,
  getChannelUnreadCount,
  getUnreadCount,
  getServerUnreadTotal,
  getServerUnreadCount,
  updateDmUnreadCount,
  incrementDmUnreadCount,
  clearDmUnreadCount,
  getDmUnreadCount,
  setLocalReadState,
  updateMentionCount,
  getMentionCount,
  getRecentMarkAsRead,
  markChannelAsRead,
  markDmAsRead,
};
