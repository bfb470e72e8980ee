// The search field's small grammar: "key:value" filters (a leading "-" excludes) and free text,
// and how a parsed query becomes request parameters.
export const FILTER_KEYS = [
  'from',
  'has',
  'in',
  'before',
  'after',
  'during',
  'on',
  'mentions',
  'pinned',
  'sort',
] as const;
export type FilterKey = (typeof FILTER_KEYS)[number];

export interface SearchFilter {
  key: FilterKey;
  value: string;
  /** The filter as typed, so that removing it deletes exactly its text. */
  raw: string;
  exclude: boolean;
}

export interface ParsedQuery {
  text: string;
  filters: SearchFilter[];
}

export type SearchSort = 'newest' | 'oldest' | 'relevant';
const SORTS: readonly string[] = ['newest', 'oldest', 'relevant'];

const FILTER = /(-?)(\w+):("([^"]*)"|\S+)/g;

const isKey = (word: string): word is FilterKey => (FILTER_KEYS as readonly string[]).includes(word);

export function parseQuery(query: string): ParsedQuery {
  const filters: SearchFilter[] = [];
  const text = query.replace(FILTER, (raw, dash: string, word: string, value: string, quoted?: string) => {
    const key = word.toLowerCase();
    if (!isKey(key)) return raw;
    filters.push({ key, value: quoted ?? value, raw, exclude: dash === '-' });
    return ' ';
  });
  return { text: text.replace(/\s+/g, ' ').trim(), filters };
}

/** Local midnight of the day that holds `at`. */
function localMidnight(at: Date): Date {
  return new Date(at.getFullYear(), at.getMonth(), at.getDate());
}

function nextLocalMidnight(day: Date): Date {
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() + 1);
}

const DAY_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * A date value as a time: "today", "yesterday", "now", or a written date. A bare YYYY-MM-DD is a
 * local day (the browser would read it as UTC midnight).
 */
export function dateOf(value: string, now: Date): Date | null {
  const word = value.toLowerCase();
  if (word === 'today') return localMidnight(now);
  if (word === 'yesterday') {
    const today = localMidnight(now);
    return new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  }
  if (word === 'now') return new Date(now.getTime());
  const day = DAY_ONLY.exec(value);
  if (day) {
    const [year, month, date] = [Number(day[1]), Number(day[2]) - 1, Number(day[3])];
    const local = new Date(year, month, date);
    const real = local.getFullYear() === year && local.getMonth() === month && local.getDate() === date;
    return real ? local : null;
  }
  const read = new Date(value);
  return Number.isNaN(read.getTime()) ? null : read;
}

export interface SearchRequest {
  /** The free text, or "*" when only filters are given. */
  q: string;
  sort: SearchSort;
  params: [string, string][];
}

const PARAM_OF: Partial<Record<FilterKey, string>> = {
  from: 'author_name',
  in: 'channel_name',
  mentions: 'mentions',
};

function dateParams(filter: SearchFilter, now: Date): [string, string][] {
  const at = dateOf(filter.value, now);
  if (filter.key === 'on' || filter.key === 'during') {
    if (!at) return [];
    const day = localMidnight(at);
    return [
      ['after', day.toISOString()],
      ['before', nextLocalMidnight(day).toISOString()],
    ];
  }
  return [[filter.key, at ? at.toISOString() : filter.value]];
}

/**
 * The request of a parsed query. The platform's parameters only include, so an excluded filter is
 * left out of the request (sending it would ask for the opposite); the panel still shows it.
 */
export function searchRequest(parsed: ParsedQuery, sort: SearchSort, now: Date): SearchRequest {
  const params: [string, string][] = [];
  const has: string[] = [];
  let chosen = sort;
  for (const filter of parsed.filters) {
    if (filter.exclude) continue;
    const named = PARAM_OF[filter.key];
    if (named) params.push([named, filter.value]);
    else if (filter.key === 'has') has.push(filter.value);
    else if (filter.key === 'pinned') params.push(['pinned', filter.value === 'true' ? 'true' : 'false']);
    else if (filter.key === 'sort') {
      if (SORTS.includes(filter.value)) chosen = filter.value as SearchSort;
    } else params.push(...dateParams(filter, now));
  }
  if (has.length > 0) params.push(['has', has.join(',')]);
  return { q: parsed.text === '' ? '*' : parsed.text, sort: chosen, params };
}

/** Whether a query is worth sending: 2 characters of text, or any filter. */
export function isSearchable(parsed: ParsedQuery): boolean {
  return parsed.filters.length > 0 || parsed.text.length >= 2;
}

export const PAGE_SIZE = 25;

/** The page buttons: every page up to 7, else the first, the last and the current's neighbours. */
export function pageButtons(current: number, last: number): (number | '...')[] {
  if (last <= 7) return Array.from({ length: last }, (_, i) => i + 1);
  const pages: (number | '...')[] = [1];
  if (current > 3) pages.push('...');
  for (let page = Math.max(2, current - 1); page <= Math.min(last - 1, current + 1); page += 1) pages.push(page);
  if (current < last - 2) pages.push('...');
  pages.push(last);
  return pages;
}

/** The query without one filter's text, spaces collapsed. */
export function withoutFilter(query: string, filter: SearchFilter): string {
  return query.replace(filter.raw, ' ').replace(/\s+/g, ' ').trim();
}
