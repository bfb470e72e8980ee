// Pages history in and out around each buffer's window. Nothing here throws: every call answers a
// result record. A page is applied only to the buffer it was asked for and only while the edge it
// was asked beyond is unchanged, so a jump, refresh or eviction meanwhile cannot leave a hole.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import { normaliseHistoryPage, pageHasMore } from './normalise';
import { ensureBuffer, evictBuffers, getBuffer, messageState, touch, type FetchKind } from './state';
import {
  FETCH_PAGE_SIZE,
  MAX_BUFFER,
  type ChannelBuffer,
  type HistoryPage,
  type HistoryResult,
  type Message,
} from './types';
import {
  appendNewer,
  fillNewerSide,
  fillOlderSide,
  insertNewerSide,
  insertOlderSide,
  lastServerTime,
  prependOlder,
  replaceWindow,
  setWindow,
} from './window';
import { errorText } from '../../lib/result';
import { historyPageSchema } from '../../lib/records/answerSchemas';

/** The window as a result hands it out: the store changes its own array in place. */
const windowOf = (buffer: ChannelBuffer): readonly Message[] => [...buffer.messages];

const logger = createLogger('MessageFetch');

const PREFETCH_DELAY_MS = 100;
const CATCH_UP_MAX_PAGES = 6;
const LIMIT = String(FETCH_PAGE_SIZE);

const EVICTED = 'Channel evicted';
const MOVED = 'Window moved';

type Query = Record<string, string>;

async function fetchPage(id: string, isDM: boolean, query: Query): Promise<HistoryPage> {
  const base = isDM ? API_ENDPOINTS.DM_MESSAGES_CACHED : API_ENDPOINTS.CHANNEL_MESSAGES_CACHED;
  const params = new URLSearchParams({ limit: LIMIT, ...query });
  const answer = await apiFetch(`${base}/${pathSegment(id)}?${params}`, {
    cache: 'no-store',
    schema: historyPageSchema,
  });
  return normaliseHistoryPage(answer);
}

const fetchKey = (id: string, kind: FetchKind) => `${id}_${kind}`;

/** Runs one fetch per buffer and kind; a second caller shares the running one. */
function shared(id: string, kind: FetchKind, run: () => Promise<HistoryResult>) {
  const key = fetchKey(id, kind);
  const running = messageState._pendingFetches.get(key) as Promise<HistoryResult> | undefined;
  if (running) return running;
  const started = run().finally(() => {
    if (messageState._pendingFetches.get(key) === started) messageState._pendingFetches.delete(key);
  });
  messageState._pendingFetches.set(key, started);
  return started;
}

const running = (id: string, kind: FetchKind) =>
  messageState._pendingFetches.get(fetchKey(id, kind)) as Promise<HistoryResult> | undefined;

const held = (id: string, buffer: ChannelBuffer) => getBuffer(id) === buffer;

function failed(error: unknown, fallback: string): HistoryResult {
  return { success: false, error: errorText(error, fallback) };
}

function schedule(run: () => Promise<unknown>): void {
  clock.setTimeout(() => void run(), PREFETCH_DELAY_MS);
}

export function fetchInitialMessages(id: string, isDM: boolean): Promise<HistoryResult> {
  const pending = running(id, 'initial');
  if (pending) return pending;
  const buffer = ensureBuffer(id, isDM);
  if (buffer.ready) return Promise.resolve({ success: true, messages: windowOf(buffer) });
  return shared(id, 'initial', async () => {
    buffer.isLoadingInitial = true;
    buffer.fetchError = null;
    touch(buffer);
    try {
      const page = await fetchPage(id, isDM, { page: '1' });
      if (!held(id, buffer)) return { success: false, reason: EVICTED };
      buffer.isLoadingInitial = false;
      setWindow(buffer, page.messages, {
        hasMoreBefore: page.hasMoreBefore ?? pageHasMore(page),
        hasMoreAfter: false,
        beforeCursor: page.before_ts,
        afterCursor: page.after_ts,
      });
      if (buffer.hasMoreBefore) schedule(() => prefetchOlderToBuffer(id));
      return { success: true, messages: windowOf(buffer) };
    } catch (error) {
      logger.error(`Failed to load messages of ${id}:`, error);
      buffer.isLoadingInitial = false;
      buffer.fetchError = errorText(error, 'Failed to load messages');
      touch(buffer);
      return { success: false, error: buffer.fetchError };
    }
  });
}

export async function fetchOlderMessages(id: string): Promise<HistoryResult> {
  const buffer = getBuffer(id);
  if (!buffer) return { success: false, error: 'Buffer not found' };
  if (buffer.isLoadingOlder) return { success: false, reason: 'Already loading' };
  if (!buffer.hasMoreBefore) return { success: false, reason: 'No more messages' };
  const prefetch = running(id, 'older');
  if (prefetch) {
    // A prefetch on its way fills the side buffer, which is then inserted without a request.
    await prefetch;
    return fetchOlderMessages(id);
  }
  if (buffer.olderBuffer.messages.length > 0) {
    insertOlderSide(buffer);
    if (buffer.hasMoreBefore) schedule(() => prefetchOlderToBuffer(id));
    return { success: true, fromBuffer: true, messages: windowOf(buffer) };
  }
  const cursor = buffer.beforeCursor;
  if (!cursor) return { success: false, error: 'No cursor' };
  return shared(id, 'older', async () => {
    buffer.isLoadingOlder = true;
    touch(buffer);
    try {
      const page = await fetchPage(id, buffer.isDM, { before: cursor });
      if (!held(id, buffer)) return { success: false, reason: EVICTED };
      buffer.isLoadingOlder = false;
      touch(buffer);
      if (buffer.beforeCursor !== cursor) return { success: false, reason: MOVED };
      prependOlder(buffer, page.messages, {
        hasMore: page.hasMoreBefore ?? pageHasMore(page),
        cursor: page.before_ts,
      });
      if (buffer.hasMoreBefore) schedule(() => prefetchOlderToBuffer(id));
      return { success: true, messages: page.messages };
    } catch (error) {
      buffer.isLoadingOlder = false;
      touch(buffer);
      return failed(error, 'Failed to load older messages');
    }
  });
}

export async function fetchNewerMessages(id: string): Promise<HistoryResult> {
  const buffer = getBuffer(id);
  if (!buffer) return { success: false, error: 'Buffer not found' };
  if (buffer.isLoadingNewer) return { success: false, reason: 'Already loading' };
  if (!buffer.hasMoreAfter) return { success: false, reason: 'No newer messages' };
  const prefetch = running(id, 'newer');
  if (prefetch) {
    // A prefetch on its way fills the side buffer, which is then inserted without a request.
    await prefetch;
    return fetchNewerMessages(id);
  }
  if (buffer.newerBuffer.messages.length > 0) {
    insertNewerSide(buffer);
    if (buffer.hasMoreAfter) schedule(() => prefetchNewerToBuffer(id));
    return { success: true, fromBuffer: true, messages: windowOf(buffer) };
  }
  const cursor = buffer.afterCursor ?? lastServerTime(buffer.messages);
  if (!cursor) return { success: false, error: 'No cursor' };
  return shared(id, 'newer', async () => {
    buffer.isLoadingNewer = true;
    touch(buffer);
    try {
      const page = await fetchPage(id, buffer.isDM, { after: cursor, sort: 'asc' });
      if (!held(id, buffer)) return { success: false, reason: EVICTED };
      buffer.isLoadingNewer = false;
      touch(buffer);
      if ((buffer.afterCursor ?? lastServerTime(buffer.messages)) !== cursor) {
        return { success: false, reason: MOVED };
      }
      const more = page.messages.length > 0 && (page.hasMoreAfter ?? pageHasMore(page));
      appendNewer(buffer, page.messages, { hasMore: more, cursor: page.after_ts });
      if (buffer.hasMoreAfter) schedule(() => prefetchNewerToBuffer(id));
      return { success: true, messages: page.messages };
    } catch (error) {
      buffer.isLoadingNewer = false;
      touch(buffer);
      return failed(error, 'Failed to load newer messages');
    }
  });
}

function mayPrefetch(id: string, buffer: ChannelBuffer): boolean {
  return !buffer.isLoadingInitial && !running(id, 'initial');
}

/** One page beyond the window's older edge into the empty older side buffer; failures are silent. */
export function prefetchOlderToBuffer(id: string): Promise<HistoryResult> {
  const buffer = getBuffer(id);
  const cursor = buffer?.beforeCursor;
  if (
    !buffer ||
    !cursor ||
    !buffer.hasMoreBefore ||
    buffer.olderBuffer.messages.length > 0 ||
    buffer.isLoadingOlder ||
    running(id, 'older') ||
    !mayPrefetch(id, buffer)
  ) {
    return Promise.resolve({ success: false, reason: 'Not needed' });
  }
  return shared(id, 'older', async () => {
    try {
      const page = await fetchPage(id, buffer.isDM, { before: cursor });
      if (!held(id, buffer)) return { success: false, reason: EVICTED };
      if (buffer.beforeCursor !== cursor || buffer.olderBuffer.messages.length > 0) {
        return { success: false, reason: MOVED };
      }
      fillOlderSide(buffer, page.messages, {
        hasMore: page.hasMoreBefore ?? pageHasMore(page),
        cursor: page.before_ts,
      });
      return { success: true, messages: page.messages };
    } catch (error) {
      logger.debug(`Older prefetch of ${id} failed:`, error);
      return failed(error, 'Prefetch failed');
    }
  });
}

/** One page beyond the window's newer edge into the empty newer side buffer; failures are silent. */
export function prefetchNewerToBuffer(id: string): Promise<HistoryResult> {
  const buffer = getBuffer(id);
  const cursor = buffer ? (buffer.afterCursor ?? lastServerTime(buffer.messages)) : null;
  if (
    !buffer ||
    !cursor ||
    !buffer.hasMoreAfter ||
    buffer.newerBuffer.messages.length > 0 ||
    buffer.isLoadingNewer ||
    running(id, 'newer') ||
    !mayPrefetch(id, buffer)
  ) {
    return Promise.resolve({ success: false, reason: 'Not needed' });
  }
  return shared(id, 'newer', () => fillNewerBeyond(id, buffer, cursor));
}

async function fillNewerBeyond(
  id: string,
  buffer: ChannelBuffer,
  cursor: string,
): Promise<HistoryResult> {
  try {
    const page = await fetchPage(id, buffer.isDM, { after: cursor, sort: 'asc' });
    if (!held(id, buffer)) return { success: false, reason: EVICTED };
    if (newerFarEdge(buffer) !== cursor) return { success: false, reason: MOVED };
    const more = page.messages.length > 0 && (page.hasMoreAfter ?? pageHasMore(page));
    fillNewerSide(buffer, page.messages, { hasMore: more, cursor: page.after_ts });
    return { success: true, messages: page.messages };
  } catch (error) {
    logger.debug(`Newer prefetch of ${id} failed:`, error);
    return failed(error, 'Prefetch failed');
  }
}

/** Where the next newer page starts: beyond the newer side buffer when it holds any. */
function newerFarEdge(buffer: ChannelBuffer): string | null {
  const side = buffer.newerBuffer;
  if (side.messages.length > 0) return side.cursor ?? lastServerTime(side.messages);
  return buffer.afterCursor ?? lastServerTime(buffer.messages);
}

/** The first page again; the previous window is kept as the older side only when adjacent. */
export async function forceRefreshMessages(id: string, isDM: boolean): Promise<HistoryResult> {
  const buffer = ensureBuffer(id, isDM);
  try {
    const page = await fetchPage(id, isDM, { page: '1' });
    if (!held(id, buffer)) return { success: false, reason: EVICTED };
    replaceWindow(buffer, page.messages, {
      hasMoreBefore: page.hasMoreBefore ?? pageHasMore(page),
      hasMoreAfter: false,
      beforeCursor: page.before_ts,
      afterCursor: null,
    });
    return { success: true, messages: windowOf(buffer) };
  } catch (error) {
    logger.error(`Refresh of ${id} failed:`, error);
    return failed(error, 'Failed to load messages');
  }
}

export async function jumpToMessageFetch(
  id: string,
  messageId: string,
  isDM: boolean,
): Promise<HistoryResult> {
  const buffer = ensureBuffer(id, isDM);
  const found = () => ({ success: true, targetMessageFound: true, messages: windowOf(buffer) });
  if (buffer._idSet.has(messageId)) return found();
  if (buffer.olderBuffer.messages.some((m) => m.id === messageId)) {
    insertOlderSide(buffer);
    if (buffer._idSet.has(messageId)) return found();
  } else if (buffer.newerBuffer.messages.some((m) => m.id === messageId)) {
    insertNewerSide(buffer);
    if (buffer._idSet.has(messageId)) return found();
  }
  try {
    const page = await fetchPage(id, isDM, { around: messageId });
    if (!held(id, buffer)) return { success: false, error: EVICTED };
    replaceWindow(buffer, page.messages, {
      hasMoreBefore: page.hasMoreBefore ?? page.hasMore ?? true,
      hasMoreAfter: page.hasMoreAfter ?? true,
      beforeCursor: page.before_ts,
      afterCursor: page.after_ts,
    });
    return {
      success: true,
      targetMessageFound: page.messages.some((m) => m.id === messageId),
      messages: windowOf(buffer),
    };
  } catch (error) {
    logger.error(`Jump to ${messageId} in ${id} failed:`, error);
    return failed(error, 'Failed to load messages');
  }
}

/**
 * Catch-up of what arrived while the conversation was not followed. At the live end the pages go
 * into the window; away from it they go into the newer side buffer and the window stays put.
 */
export function fetchNewerOnReconnect(id: string): Promise<HistoryResult> {
  const buffer = getBuffer(id);
  if (!buffer?.ready || buffer.messages.length === 0) {
    return Promise.resolve({ success: false, reason: 'Not ready' });
  }
  const pending = running(id, 'newer');
  if (pending) return pending;
  return shared(id, 'newer', () =>
    buffer.hasMoreAfter ? catchUpIntoSide(id, buffer) : catchUpIntoWindow(id, buffer),
  );
}

async function catchUpIntoWindow(id: string, buffer: ChannelBuffer): Promise<HistoryResult> {
  let cursor = lastServerTime(buffer.messages);
  if (!cursor) return { success: false, reason: 'No cursor' };
  try {
    for (let pageNo = 1; pageNo <= CATCH_UP_MAX_PAGES; pageNo += 1) {
      const page = await fetchPage(id, buffer.isDM, { after: cursor, sort: 'asc' });
      if (!held(id, buffer)) return { success: false, reason: EVICTED };
      if (buffer.hasMoreAfter) return { success: false, reason: MOVED };
      if (page.messages.length === 0) {
        buffer.hasMoreAfter = false;
        buffer.gapCount = 0;
        touch(buffer);
        break;
      }
      const serverMore = page.hasMoreAfter ?? pageHasMore(page);
      const last = pageNo === CATCH_UP_MAX_PAGES;
      appendNewer(buffer, page.messages, {
        hasMore: last && serverMore && page.full,
        cursor: page.after_ts,
      });
      if (!page.full || !serverMore) break;
      cursor = page.after_ts ?? lastServerTime(page.messages) ?? cursor;
    }
    return { success: true, messages: windowOf(buffer) };
  } catch (error) {
    logger.debug(`Catch-up of ${id} stopped:`, error);
    return failed(error, 'Catch-up failed');
  }
}

async function catchUpIntoSide(id: string, buffer: ChannelBuffer): Promise<HistoryResult> {
  for (let pageNo = 1; pageNo <= CATCH_UP_MAX_PAGES; pageNo += 1) {
    const cursor = newerFarEdge(buffer);
    if (!cursor || buffer.newerBuffer.messages.length >= MAX_BUFFER) break;
    const result = await fillNewerBeyond(id, buffer, cursor);
    if (!result.success) return result;
    if (!buffer.newerBuffer.hasMore) break;
  }
  return { success: true, messages: windowOf(buffer) };
}

/** Opens a conversation: the first page when it is new, else a catch-up; then the LRU limit. */
export function setActiveChannel(id: string, isDM: boolean): void {
  messageState.activeChannelId = id;
  messageState.isDMContext = isDM;
  const buffer = ensureBuffer(id, isDM);
  if (buffer.ready) {
    void fetchNewerOnReconnect(id);
    return;
  }
  void fetchInitialMessages(id, isDM).then((result) => {
    if (!result.success) logger.warn(`First page of ${id} failed:`, result.error ?? result.reason);
  });
  evictBuffers();
}
