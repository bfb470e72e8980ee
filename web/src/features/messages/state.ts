// The message store: one buffer per open conversation (direct conversations keyed by the other
// user's id). The buffers are plain records outside the proxy: a realtime message costs an append,
// not a proxy write per field and a copy of the window. Whoever changes a buffer calls `touch`,
// which bumps its version and, once per task, tells the views that follow that buffer; they copy
// what they show then (hooks.ts), so arrays handed out never change under them.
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
  /** Not observed by valtio: views follow a buffer through `subscribeBuffer`. */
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

/** A fresh map of buffers that valtio leaves unproxied. */
function noBuffers(): Record<string, ChannelBuffer> {
  return ref({} as Record<string, ChannelBuffer>);
}

export const messageState: MessageState = proxy<MessageState>({
  channels: noBuffers(),
  activeChannelId: null,
  isDMContext: false,
  scrollPositions: {},
  replyMessages: {},
  pendingReplyFetches: ref(new Set<string>()),
  _ackTimers: ref(new Map()),
  _lastAckedDm: ref(new Map()),
  _pendingFetches: ref(new Map()),
});

type Listener = () => void;

const listeners = new Map<string, Set<Listener>>();
const keys = new WeakMap<ChannelBuffer, string>();
const changedKeys = new Set<string>();
let flushQueued = false;

function flush(): void {
  flushQueued = false;
  const due = [...changedKeys];
  changedKeys.clear();
  for (const key of due) for (const listener of listeners.get(key) ?? []) listener();
}

/** Tells the views of one buffer, at the end of the task; a buffer nobody follows costs nothing. */
function announce(key: string): void {
  if (!listeners.has(key)) return;
  changedKeys.add(key);
  if (flushQueued) return;
  flushQueued = true;
  queueMicrotask(flush);
}

/** Every change of a buffer ends here. */
export function touch(buffer: ChannelBuffer): void {
  buffer.version += 1;
  const key = keys.get(buffer);
  if (key !== undefined) announce(key);
}

/** Calls `listener` after each task that changed, created or dropped the buffer of `key`. */
export function subscribeBuffer(key: string, listener: Listener): () => void {
  let set = listeners.get(key);
  if (!set) listeners.set(key, (set = new Set()));
  set.add(listener);
  return () => {
    set.delete(listener);
    if (set.size === 0 && listeners.get(key) === set) listeners.delete(key);
  };
}

function emptySide(hasMore: boolean): SideBuffer {
  return { messages: [], cursor: null, hasMore };
}

function newBuffer(isDM: boolean): ChannelBuffer {
  return {
    messages: [],
    olderBuffer: emptySide(true),
    newerBuffer: emptySide(false),
    _idSet: new Set<string>(),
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
    pendingNonces: new PendingNonces(),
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
  const buffer = newBuffer(isDM);
  keys.set(buffer, id);
  messageState.channels[id] = buffer;
  announce(id);
  return buffer;
}

export function removeBuffer(id: string): void {
  delete messageState.channels[id];
  delete messageState.scrollPositions[id];
  announce(id);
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
  const dropped = Object.keys(messageState.channels);
  messageState.channels = noBuffers();
  for (const id of dropped) announce(id);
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
  touch(buffer);
}
