// The window changes of a buffer. A side buffer always holds messages adjacent to the window with
// its cursor at its far edge, so moving it into the window never leaves a hole. Every change bumps
// the buffer's version and costs no more than the window and its side buffers. A realtime append
// and its trim change the arrays in place; everything else puts new arrays in.
import { getBuffer, messageState, touch } from './state';
import {
  MAX_BUFFER,
  MAX_VISIBLE,
  type ChannelBuffer,
  type Message,
  type Segment,
  type SideBuffer,
} from './types';

export interface PageMeta {
  hasMore: boolean;
  /** The server's cursor for the page beyond this one, when it sent one. */
  cursor: string | null;
}

export interface WindowMeta {
  hasMoreBefore: boolean;
  hasMoreAfter: boolean;
  beforeCursor: string | null;
  afterCursor: string | null;
}

function timeOf(text: string | undefined): number {
  const value = text ? Date.parse(text) : NaN;
  return Number.isNaN(value) ? 0 : value;
}

/** The ordering time: a missing or unreadable time sorts as 0. */
function sortTime(message: Message): number {
  return timeOf(message._sortAt || message.createdAt || message.timestamp);
}

function sorted(messages: readonly Message[]): Message[] {
  return [...messages].sort((a, b) => sortTime(a) - sortTime(b));
}

/** The server time of a message for a paging cursor; optimistic copies have none. */
function serverTime(message: Message | undefined): string | null {
  if (!message || message._optimistic) return null;
  return message.createdAt || message.timestamp || null;
}

function firstServerTime(messages: readonly Message[]): string | null {
  for (const message of messages) {
    const time = serverTime(message);
    if (time) return time;
  }
  return null;
}

export function lastServerTime(messages: readonly Message[]): string | null {
  for (let i = messages.length - 1; i >= 0; i -= 1) {
    const time = serverTime(messages[i]);
    if (time) return time;
  }
  return null;
}

function setMessages(buffer: ChannelBuffer, messages: Message[]): void {
  buffer.messages = messages;
  buffer._idSet = new Set(messages.map((m) => m.id));
}

function setSide(side: SideBuffer, messages: Message[], cursor: string | null, hasMore: boolean) {
  side.messages = messages;
  side.cursor = cursor;
  side.hasMore = hasMore;
}

const bump = touch;

// The ids of a side buffer, per array, made at the first look-up: a realtime message is checked
// against the side buffers without a scan. Only the trims change a side array in place, and they
// keep its set in step.
const sideIds = new WeakMap<readonly Message[], Set<string>>();

/** True when the side buffer holds a message with this id. */
export function sideHolds(side: SideBuffer, id: string): boolean {
  const list = side.messages;
  if (list.length === 0) return false;
  let ids = sideIds.get(list);
  if (!ids) sideIds.set(list, (ids = new Set(list.map((m) => m.id))));
  return ids.has(id);
}

function unique(messages: readonly Message[]): Message[] {
  const seen = new Set<string>();
  return messages.filter((m) => !seen.has(m.id) && seen.add(m.id));
}

/** Moves the surplus oldest messages into the older side buffer, which keeps the newest 150. */
function trimOldest(buffer: ChannelBuffer): void {
  const surplus = buffer.messages.length - MAX_VISIBLE;
  if (surplus <= 0) return;
  const side = buffer.olderBuffer;
  const wasEmpty = side.messages.length === 0;
  const farCursor = wasEmpty ? buffer.beforeCursor : side.cursor;
  const hadMore = wasEmpty ? buffer.hasMoreBefore : side.hasMore;
  const ids = sideIds.get(side.messages);
  // One by one from the front: a realtime append moves one message, and shift() makes no list.
  for (let n = 0; n < surplus; n += 1) {
    const message = buffer.messages.shift() as Message;
    // The window never holds an id twice, so the id set loses exactly the moved ones.
    buffer._idSet.delete(message.id);
    side.messages.push(message);
    ids?.add(message.id);
  }
  const cut = side.messages.length > MAX_BUFFER;
  for (let n = side.messages.length - MAX_BUFFER; n > 0; n -= 1) {
    const dropped = side.messages.shift() as Message;
    ids?.delete(dropped.id);
  }
  side.cursor = cut ? firstServerTime(side.messages) : (farCursor ?? firstServerTime(side.messages));
  side.hasMore = cut || hadMore;
  buffer.hasMoreBefore = true;
  buffer.beforeCursor = firstServerTime(buffer.messages);
}

/** Moves the surplus newest messages into the newer side buffer, which keeps the oldest 150. */
function trimNewest(buffer: ChannelBuffer): void {
  const surplus = buffer.messages.length - MAX_VISIBLE;
  if (surplus <= 0) return;
  const keep = buffer.messages.length - surplus;
  const removed = buffer.messages.slice(keep);
  const side = buffer.newerBuffer;
  const wasEmpty = side.messages.length === 0;
  const joined = [...removed, ...side.messages];
  const cut = joined.length > MAX_BUFFER;
  const kept = cut ? joined.slice(0, MAX_BUFFER) : joined;
  const farCursor = wasEmpty ? buffer.afterCursor : side.cursor;
  setSide(
    side,
    kept,
    cut ? lastServerTime(kept) : (lastServerTime(kept) ?? farCursor),
    cut || (wasEmpty ? buffer.hasMoreAfter : side.hasMore),
  );
  setMessages(buffer, buffer.messages.slice(0, keep));
  buffer.hasMoreAfter = true;
  buffer.afterCursor = lastServerTime(buffer.messages);
}

/** Step 1: the first page becomes the window; both side buffers are emptied. */
export function setWindow(buffer: ChannelBuffer, page: readonly Message[], meta: WindowMeta): void {
  const messages = sorted(unique(page));
  setMessages(buffer, messages);
  buffer.hasMoreBefore = meta.hasMoreBefore;
  buffer.hasMoreAfter = meta.hasMoreAfter;
  buffer.beforeCursor = meta.beforeCursor ?? firstServerTime(messages);
  buffer.afterCursor = meta.afterCursor ?? lastServerTime(messages);
  buffer.ready = true;
  buffer.gapCount = 0;
  setSide(buffer.olderBuffer, [], null, true);
  setSide(buffer.newerBuffer, [], null, false);
  trimOldest(buffer);
  bump(buffer);
}

/** Step 2: an older page goes in front; the newest surplus goes to the newer side. */
export function prependOlder(buffer: ChannelBuffer, page: readonly Message[], meta: PageMeta) {
  const fresh = unique(page).filter((m) => !buffer._idSet.has(m.id));
  if (page.length > 0 && fresh.length === 0) {
    buffer.hasMoreBefore = false;
    bump(buffer);
    return;
  }
  setMessages(buffer, sorted([...fresh, ...buffer.messages]));
  buffer.beforeCursor = meta.cursor ?? firstServerTime(buffer.messages);
  buffer.hasMoreBefore = meta.hasMore;
  trimNewest(buffer);
  bump(buffer);
}

/** Step 3: a newer page goes at the end; the oldest surplus goes to the older side. */
export function appendNewer(buffer: ChannelBuffer, page: readonly Message[], meta: PageMeta) {
  const fresh = unique(page).filter((m) => !buffer._idSet.has(m.id));
  setMessages(buffer, sorted([...buffer.messages, ...fresh]));
  buffer.afterCursor = meta.cursor ?? lastServerTime(buffer.messages);
  buffer.hasMoreAfter = meta.hasMore;
  if (!meta.hasMore) buffer.gapCount = 0;
  trimOldest(buffer);
  bump(buffer);
}

/** Step 6: the whole older side buffer moves into the window without a request. */
export function insertOlderSide(buffer: ChannelBuffer): void {
  const side = buffer.olderBuffer;
  const fresh = side.messages.filter((m) => !buffer._idSet.has(m.id));
  setMessages(buffer, sorted([...fresh, ...buffer.messages]));
  buffer.hasMoreBefore = side.hasMore;
  buffer.beforeCursor = side.cursor ?? firstServerTime(buffer.messages);
  setSide(side, [], null, side.hasMore);
  trimNewest(buffer);
  bump(buffer);
}

/** Step 6, mirrored: the whole newer side buffer moves into the window. */
export function insertNewerSide(buffer: ChannelBuffer): void {
  const side = buffer.newerBuffer;
  const fresh = side.messages.filter((m) => !buffer._idSet.has(m.id));
  setMessages(buffer, sorted([...buffer.messages, ...fresh]));
  buffer.hasMoreAfter = side.hasMore;
  buffer.afterCursor = side.cursor ?? lastServerTime(buffer.messages);
  if (!side.hasMore) buffer.gapCount = 0;
  setSide(side, [], null, false);
  trimOldest(buffer);
  bump(buffer);
}

/** A prefetched older page beyond the older side buffer's far edge (or the window's). */
export function fillOlderSide(buffer: ChannelBuffer, page: readonly Message[], meta: PageMeta) {
  const side = buffer.olderBuffer;
  const known = new Set([...buffer._idSet, ...side.messages.map((m) => m.id)]);
  const joined = sorted([...unique(page).filter((m) => !known.has(m.id)), ...side.messages]);
  const cut = joined.length > MAX_BUFFER;
  const kept = cut ? joined.slice(joined.length - MAX_BUFFER) : joined;
  setSide(
    side,
    kept,
    cut ? firstServerTime(kept) : (meta.cursor ?? firstServerTime(kept)),
    cut || meta.hasMore,
  );
  bump(buffer);
}

/** A prefetched newer page beyond the newer side buffer's far edge (or the window's). */
export function fillNewerSide(buffer: ChannelBuffer, page: readonly Message[], meta: PageMeta) {
  const side = buffer.newerBuffer;
  const known = new Set([...buffer._idSet, ...side.messages.map((m) => m.id)]);
  const joined = sorted([...side.messages, ...unique(page).filter((m) => !known.has(m.id))]);
  const cut = joined.length > MAX_BUFFER;
  const kept = cut ? joined.slice(0, MAX_BUFFER) : joined;
  setSide(
    side,
    kept,
    cut ? lastServerTime(kept) : (meta.cursor ?? lastServerTime(kept)),
    cut || meta.hasMore,
  );
  bump(buffer);
}

/**
 * After a jump or refresh: the page becomes the window. The previous window (with its older side)
 * stays as the older side only for the part older than the new window and only when it reaches
 * the new window's first message, so it is adjacent; otherwise it is dropped. Optimistic copies
 * stay at the end when the new window is at the live end.
 */
export function replaceWindow(buffer: ChannelBuffer, page: readonly Message[], meta: WindowMeta) {
  const messages = sorted(unique(page));
  const previous = buffer.messages;
  const optimistic = meta.hasMoreAfter ? [] : previous.filter((m) => m._optimistic);
  const firstId = messages.find((m) => !m._optimistic)?.id;
  const join = firstId === undefined ? -1 : previous.findIndex((m) => m.id === firstId);
  const side = buffer.olderBuffer;
  if (join >= 0) {
    const older = [...side.messages, ...previous.slice(0, join).filter((m) => !m._optimistic)];
    const cut = older.length > MAX_BUFFER;
    const kept = cut ? older.slice(older.length - MAX_BUFFER) : older;
    const farCursor = side.messages.length > 0 ? side.cursor : buffer.beforeCursor;
    const hasMore = side.messages.length > 0 ? side.hasMore : buffer.hasMoreBefore;
    setSide(side, kept, cut ? firstServerTime(kept) : farCursor, cut || hasMore);
  } else {
    setSide(side, [], null, true);
  }
  setSide(buffer.newerBuffer, [], null, false);
  const ids = new Set(messages.map((m) => m.id));
  setMessages(buffer, [...messages, ...optimistic.filter((m) => !ids.has(m.id))]);
  buffer.hasMoreBefore = meta.hasMoreBefore;
  buffer.hasMoreAfter = meta.hasMoreAfter;
  buffer.beforeCursor = meta.beforeCursor ?? firstServerTime(buffer.messages);
  buffer.afterCursor = meta.afterCursor;
  buffer.ready = true;
  buffer.gapCount = 0;
  trimOldest(buffer);
  bump(buffer);
}

/** Realtime step 3: a new message goes at the end (no re-sort); the oldest surplus moves out. */
export function appendAtEnd(buffer: ChannelBuffer, message: Message): void {
  buffer.messages.push(message);
  buffer._idSet.add(message.id);
  trimOldest(buffer);
  bump(buffer);
}

// ---- Primitives of the send path -------------------------------------------------------------

export interface OptimisticHit {
  /** The buffer key (channel id or peer id). */
  key: string;
  segment: Segment;
  message: Message;
}

function segmentList(buffer: ChannelBuffer, segment: Segment): readonly Message[] {
  if (segment === 'visible') return buffer.messages;
  return segment === 'olderBuffer' ? buffer.olderBuffer.messages : buffer.newerBuffer.messages;
}

function writeSegment(buffer: ChannelBuffer, segment: Segment, messages: Message[]): void {
  if (segment === 'visible') setMessages(buffer, messages);
  else {
    const side = segment === 'olderBuffer' ? buffer.olderBuffer : buffer.newerBuffer;
    side.messages = messages;
  }
}

const SEGMENTS: readonly Segment[] = ['visible', 'olderBuffer', 'newerBuffer'];

export interface Place {
  segment: Segment;
  index: number;
  message: Message;
}

/** Finds a message in any segment by a predicate; the window is searched first. */
export function locate(buffer: ChannelBuffer, test: (message: Message) => boolean): Place | null {
  for (const segment of SEGMENTS) {
    const list = segmentList(buffer, segment);
    const index = list.findIndex(test);
    const message = list[index];
    if (message) return { segment, index, message };
  }
  return null;
}

/** Replaces the message at a place, keeping its ordering time so it does not move. */
export function replaceAt(buffer: ChannelBuffer, place: Place, next: Message): void {
  const list = [...segmentList(buffer, place.segment)];
  const old = place.message;
  const keepPlace = sortTime(next) !== sortTime(old);
  list[place.index] = keepPlace ? { ...next, _sortAt: old._sortAt ?? old.createdAt } : next;
  writeSegment(buffer, place.segment, list);
  bump(buffer);
}

/** Removes the message at a place and returns it. */
export function removeAt(buffer: ChannelBuffer, place: Place): Message {
  const list = [...segmentList(buffer, place.segment)];
  list.splice(place.index, 1);
  writeSegment(buffer, place.segment, list);
  bump(buffer);
  return place.message;
}

const carriesNonce = (nonce: string) => (m: Message) => m._tempId === nonce || m._nonce === nonce;

/** Appends the optimistic copy at the end of the window and marks its nonce pending. */
export function appendOptimisticMessage(key: string, message: Message): boolean {
  const buffer = getBuffer(key);
  if (!buffer) return false;
  const nonce = message._nonce ?? message._tempId ?? message.id;
  buffer.pendingNonces.add(nonce);
  appendAtEnd(buffer, message);
  return true;
}

/** Replaces a message by id in any segment, keeping its place. */
export function replaceMessage(key: string, messageId: string, next: Message): boolean {
  const buffer = getBuffer(key);
  const place = buffer ? locate(buffer, (m) => m.id === messageId) : null;
  if (!buffer || !place) return false;
  replaceAt(buffer, place, next);
  return true;
}

/** Replaces the optimistic copy carrying the nonce, keeping its place; the nonce is settled. */
export function replaceByNonce(key: string, nonce: string, next: Message): boolean {
  const buffer = getBuffer(key);
  const place = buffer ? locate(buffer, carriesNonce(nonce)) : null;
  if (!buffer || !place) return false;
  buffer.pendingNonces.remove(nonce);
  replaceAt(buffer, place, next);
  return true;
}

/** Removes a message by id from any segment; returns it, or null when it is not held. */
export function removeMessage(key: string, messageId: string): Message | null {
  const buffer = getBuffer(key);
  const place = buffer ? locate(buffer, (m) => m.id === messageId) : null;
  return buffer && place ? removeAt(buffer, place) : null;
}

/** Puts a message back into the window in time order (an undone deletion). */
export function restoreMessage(key: string, message: Message): boolean {
  const buffer = getBuffer(key);
  if (!buffer || buffer._idSet.has(message.id)) return false;
  setMessages(buffer, sorted([...buffer.messages, message]));
  trimNewest(buffer);
  bump(buffer);
  return true;
}

/** The optimistic copy carrying the nonce in any buffer, or null. */
export function findOptimisticByNonce(nonce: string): OptimisticHit | null {
  for (const [key, buffer] of Object.entries(messageState.channels)) {
    const place = locate(buffer, carriesNonce(nonce));
    if (place) return { key, segment: place.segment, message: place.message };
  }
  return null;
}

export type OptimisticMark = Partial<
  Pick<Message, '_status' | '_errorMessage' | '_errorType' | '_originalAttachmentUrls'>
>;

/** Sets the status fields of the optimistic copy carrying the nonce; false when none is held. */
export function markOptimistic(nonce: string, mark: OptimisticMark): boolean {
  const hit = findOptimisticByNonce(nonce);
  const buffer = hit ? getBuffer(hit.key) : undefined;
  if (!hit || !buffer) return false;
  const place = locate(buffer, carriesNonce(nonce));
  if (!place) return false;
  replaceAt(buffer, place, { ...hit.message, ...mark });
  return true;
}

/** Removes the optimistic copy carrying the nonce from every buffer; returns how many went. */
export function removeOptimisticByNonce(nonce: string): number {
  let removed = 0;
  for (const buffer of Object.values(messageState.channels)) {
    buffer.pendingNonces.remove(nonce);
    for (let place = locate(buffer, carriesNonce(nonce)); place; place = locate(buffer, carriesNonce(nonce))) {
      removeAt(buffer, place);
      removed += 1;
    }
  }
  return removed;
}
