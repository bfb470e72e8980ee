// What the search field offers below it for the query typed so far.
export type SuggestionGroup = 'filters' | 'all-filters' | 'content' | 'date';

export interface Suggestion {
  /** The text it inserts; the date hint row inserts nothing. */
  insert: string | null;
  /** The word it describes, for the entry's label. */
  label: string;
}

export interface Suggestions {
  group: SuggestionGroup;
  entries: Suggestion[];
  /** The length of the query's tail that applying an entry replaces. */
  replaces: number;
}

export const FILTER_ENTRIES: readonly Suggestion[] = [
  { insert: 'from:', label: 'from' },
  { insert: 'mentions:', label: 'mentions' },
  { insert: 'has:', label: 'has' },
  { insert: 'before:', label: 'before' },
  { insert: 'after:', label: 'after' },
  { insert: 'on:', label: 'on' },
  { insert: 'in:', label: 'in' },
  { insert: 'pinned:true', label: 'pinned' },
];

const CONTENT_TYPES = ['link', 'image', 'file', 'video', 'embed', 'sticker'];
const DATE_KEYS = /(?:^|\s)-?(before|after|on|during):(\S*)$/i;
const HAS_KEY = /(?:^|\s)-?has:(\S*)$/i;

export function suggestionsFor(query: string, showingResults: boolean): Suggestions | null {
  if (showingResults) return null;
  if (query === '') return { group: 'all-filters', entries: [...FILTER_ENTRIES], replaces: 0 };
  const has = HAS_KEY.exec(query);
  if (has) {
    const prefix = has[1]!.toLowerCase();
    const entries = CONTENT_TYPES.filter((kind) => kind.startsWith(prefix)).map((kind) => ({
      insert: kind,
      label: kind,
    }));
    return entries.length > 0 ? { group: 'content', entries, replaces: has[1]!.length } : null;
  }
  const date = DATE_KEYS.exec(query);
  if (date) {
    const prefix = date[2]!.toLowerCase();
    const entries: Suggestion[] = ['today', 'yesterday']
      .filter((word) => word.startsWith(prefix))
      .map((word) => ({ insert: word, label: word }));
    entries.push({ insert: null, label: 'YYYY-MM-DD' });
    return { group: 'date', entries, replaces: date[2]!.length };
  }
  const last = /(?:^|\s)(-?)(\w+)$/.exec(query);
  if (!last) return null;
  const word = last[2]!.toLowerCase();
  const entries = FILTER_ENTRIES.filter((entry) => entry.label.startsWith(word));
  return entries.length > 0 ? { group: 'filters', entries, replaces: last[2]!.length } : null;
}

/** The query with an entry applied; a content type is followed by a space. */
export function applySuggestion(query: string, suggestions: Suggestions, entry: Suggestion): string {
  if (entry.insert === null) return query;
  const head = query.slice(0, query.length - suggestions.replaces);
  return suggestions.group === 'content' ? `${head}${entry.insert} ` : `${head}${entry.insert}`;
}
