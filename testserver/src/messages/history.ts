// History pages of one conversation. Every page is ascending by (createdAt, id); `before` and
// `after` are exclusive time cursors, which page without holes because a conversation never gives
// one millisecond to two messages.
import type { MessageRecord } from './store';

export const DEFAULT_PAGE = 50;
const MAX_PAGE = 100;

export type PageQuery =
  | { kind: 'newest'; limit: number }
  | { kind: 'before' | 'after'; limit: number; ms: number }
  | { kind: 'around'; limit: number; id: string };

export interface Page {
  success: true;
  messages: MessageRecord[];
  hasMore: boolean;
  hasMoreBefore: boolean;
  hasMoreAfter: boolean;
  before_ts: string | null;
  after_ts: string | null;
}

const LIMIT = /^\d{1,3}$/;

/** The page a query string asks for, or the text of what is wrong with it. */
export function parsePageQuery(params: URLSearchParams): PageQuery | string {
  const limitText = params.get('limit');
  const limit = limitText === null ? DEFAULT_PAGE : LIMIT.test(limitText) ? Number(limitText) : 0;
  if (limit < 1 || limit > MAX_PAGE) return `limit must be a whole number from 1 to ${MAX_PAGE}`;
  const page = params.get('page');
  if (page !== null && page !== '1') return 'page must be 1';
  const given = (['before', 'after', 'around'] as const).filter((key) => params.has(key));
  const [kind, other] = given;
  if (other !== undefined || (kind !== undefined && page !== null)) {
    return 'Give only one of page, before, after and around';
  }
  if (kind === undefined) return { kind: 'newest', limit };
  const value = params.get(kind) as string;
  if (kind === 'around') return { kind, limit, id: value };
  const ms = Date.parse(value);
  if (Number.isNaN(ms)) return `${kind} must be an ISO-8601 time`;
  return { kind, limit, ms };
}

/** The first index whose message is not older than `ms` (or, with `strict`, is newer). */
function indexAt(messages: readonly MessageRecord[], ms: number, strict: boolean): number {
  let low = 0;
  let high = messages.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    const at = Date.parse((messages[middle] as MessageRecord).createdAt);
    if (at < ms || (strict && at === ms)) low = middle + 1;
    else high = middle;
  }
  return low;
}

function window(messages: readonly MessageRecord[], start: number, end: number) {
  const page = messages.slice(start, end);
  return {
    messages: page,
    hasMoreBefore: start > 0,
    hasMoreAfter: end < messages.length,
    before_ts: page[0]?.createdAt ?? null,
    after_ts: page.at(-1)?.createdAt ?? null,
  };
}

/** The page, or null when the `around` message is not in the conversation. */
export function pageOf(messages: readonly MessageRecord[], query: PageQuery): Page | null {
  const { limit } = query;
  switch (query.kind) {
    case 'newest': {
      const found = window(messages, Math.max(0, messages.length - limit), messages.length);
      return { success: true, ...found, hasMore: found.hasMoreBefore, hasMoreAfter: false };
    }
    case 'before': {
      const end = indexAt(messages, query.ms, false);
      const found = window(messages, Math.max(0, end - limit), end);
      return { success: true, ...found, hasMore: found.hasMoreBefore };
    }
    case 'after': {
      const start = indexAt(messages, query.ms, true);
      const found = window(messages, start, Math.min(messages.length, start + limit));
      return { success: true, ...found, hasMore: found.hasMoreAfter };
    }
    case 'around': {
      const target = messages.findIndex((message) => message.id === query.id);
      if (target < 0) return null;
      const end = Math.min(messages.length, Math.max(0, target - Math.floor(limit / 2)) + limit);
      const found = window(messages, Math.max(0, end - limit), end);
      return { success: true, ...found, hasMore: found.hasMoreBefore };
    }
  }
}
