// The message store: one buffer per open conversation (direct conversations keyed by the other
// user's id). Message arrays are ref()-wrapped and replaced whole, so valtio never proxies them;
// views re-render on each buffer's version.
import { proxy, ref } from 'valtio';
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { makeNonce, PendingNonces } from '../../lib/nonces';
import {
  LRU_MAX_CHANNELS,
  type ChannelBuffer,
  type Message,
  type ScrollPosition,
  type SegmentHit,
  type SideBuffer,
} from './types';

const logger = createLogger('ChannelBuffer');

export type FetchKind = 'initial' | 'older' | 'newer';

export interface AckResult {
  success: boolean;
  error?: string;
}

/** A debounced read acknowledgement: its timer and every caller waiting for its outcome. */
export interface PendingAck {
  timer: TimerHandle;
  waiters: ((result: AckResult) => void)[];
}

export interface MessageState {
  channels: Record<string, ChannelBuffer>;
  activeChannelId: string | null;
  isDMContext: boolean;
  scrollPositions: Record<string, ScrollPosition>;
  replyMessages: Record<string, Message>;
  pendingReplyFetches: Set<string>;
  _ackTimers: Map<string, PendingAck>;
  _lastAckedDm: Map<string, { messageId: string; time: number }>;
  _pendingFetches: Map<string, Promise<unknown>>;
}

export const messageState: MessageState = proxy<MessageState>({
  channels: {},
  activeChannelId: null,
  isDMContext: false,
  scrollPositions: {},
  replyMessages: {},
  pendingReplyFetches: ref(new Set<string>()),
  _ackTimers: ref(new Map()),
  _lastAckedDm: ref(new Map()),
  _pendingFetches: ref(new Map()),
});

const EMPTY: readonly Message[] = Object.freeze([]);

function emptySide(hasMore: boolean): SideBuffer {
  return { messages: ref(EMPTY as Message[]), cursor: null, hasMore };
}

function newBuffer(isDM: boolean): ChannelBuffer {
  return {
    messages: ref(EMPTY as Message[]),
    olderBuffer: emptySide(true),
    newerBuffer: emptySide(false),
    _idSet: ref(new Set<string>()),
    beforeCursor: null,
    afterCursor: null,
    hasMoreBefore: true,
    hasMoreAfter: false,
    ready: false,
    isDM,
    isLoadingInitial: false,
    isLoadingOlder: false,
    isLoadingNewer: false,
    fetchError: null,
    pendingNonces: ref(new PendingNonces()),
    gapCount: 0,
    lastAccessTime: clock.now(),
    version: 0,
  };
}

const own = <T>(map: Record<string, T>, key: string): T | undefined =>
  Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;

/** The buffer of a conversation, or undefined when it is not loaded. */
export function getBuffer(id: string): ChannelBuffer | undefined {
  return own(messageState.channels, id);
}

/** Creates the buffer if missing, stamps its access time and returns it. */
export function ensureBuffer(id: string, isDM: boolean): ChannelBuffer {
  const existing = getBuffer(id);
  if (existing) {
    existing.lastAccessTime = clock.now();
    return existing;
  }
  messageState.channels[id] = newBuffer(isDM);
  return messageState.channels[id];
}

export function removeBuffer(id: string): void {
  delete messageState.channels[id];
  delete messageState.scrollPositions[id];
}

function cancelAckTimers(): void {
  for (const pending of messageState._ackTimers.values()) {
    clock.clearTimeout(pending.timer);
    for (const settle of pending.waiters) settle({ success: false, error: 'Cancelled' });
  }
  messageState._ackTimers.clear();
}

/** Drops every buffer, scroll position and reply, and cancels the pending read acknowledgements. */
export function clearAllMessages(): void {
  cancelAckTimers();
  messageState.channels = {};
  messageState.activeChannelId = null;
  messageState.isDMContext = false;
  messageState.scrollPositions = {};
  messageState.replyMessages = {};
  messageState.pendingReplyFetches.clear();
  messageState._lastAckedDm.clear();
  messageState._pendingFetches.clear();
}

/** Drops the least recently used buffers over the limit; the active one is never chosen. */
export function evictBuffers(): string[] {
  const ids = Object.keys(messageState.channels);
  const surplus = ids.length - LRU_MAX_CHANNELS;
  if (surplus <= 0) return [];
  const lastAccess = (id: string) => getBuffer(id)?.lastAccessTime ?? 0;
  const victims = ids
    .filter((id) => id !== messageState.activeChannelId)
    .sort((a, b) => lastAccess(a) - lastAccess(b))
    .slice(0, surplus);
  for (const id of victims) removeBuffer(id);
  if (victims.length > 0) logger.log(`Evicted ${victims.length} buffers`);
  return victims;
}

export function saveScrollPosition(
  id: string,
  scrollOffset: number,
  isAtBottom: boolean,
  scrollSize: number,
): void {
  messageState.scrollPositions[id] = { scrollOffset, isAtBottom, scrollSize };
}

export function getScrollPosition(id: string): ScrollPosition | null {
  return own(messageState.scrollPositions, id) ?? null;
}

/** Keeps a fetched answered message; the record is stored unproxied. */
export function setReplyMessage(message: Message): void {
  messageState.replyMessages[message.id] = ref({ ...message });
}

/** The answered message from the active window, else from the fetched replies, else null. */
export function getReplyMessage(id: string): Message | null {
  const active = messageState.activeChannelId;
  const buffer = active === null ? undefined : getBuffer(active);
  const inWindow = buffer?._idSet.has(id) ? buffer.messages.find((m) => m.id === id) : undefined;
  return inWindow ?? own(messageState.replyMessages, id) ?? null;
}

export function getLastMessageId(id: string): string | null {
  return getBuffer(id)?.messages.at(-1)?.id ?? null;
}

/** The newest message of the window that the server knows (optimistic copies have no real id). */
export function lastServerMessageId(id: string): string | null {
  const messages = getBuffer(id)?.messages ?? [];
  for (let i = messages.length - 1; i >= 0; i -= 1) {
    const message = messages[i];
    if (message && !message._optimistic) return message.id;
  }
  return null;
}

export function findInAllSegments(buffer: ChannelBuffer, id: string): SegmentHit | null {
  if (buffer._idSet.has(id)) {
    const index = buffer.messages.findIndex((m) => m.id === id);
    if (index >= 0) return { segment: 'visible', index };
  }
  const older = buffer.olderBuffer.messages.findIndex((m) => m.id === id);
  if (older >= 0) return { segment: 'olderBuffer', index: older };
  const newer = buffer.newerBuffer.messages.findIndex((m) => m.id === id);
  if (newer >= 0) return { segment: 'newerBuffer', index: newer };
  return null;
}

/** "temp_" + ms + "_" + 9 base-36 characters: the optimistic copy's id and its client nonce. */
export function generateTempId(): string {
  return `temp_${makeNonce(clock.now())}`;
}

export function dismissGap(id: string): void {
  const buffer = getBuffer(id);
  if (!buffer || buffer.gapCount === 0) return;
  buffer.gapCount = 0;
  buffer.version += 1;
}
