// Search of a channel, a server or a direct conversation: the field with its filter chips and
// suggestions, the results page by page, and a jump to the message a row shows.
import { useLingui } from '@lingui/react/macro';
import { Fragment, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Avatar } from '../../../components/Avatar';
import { Button } from '../../../components/Button';
import { clock } from '../../../lib/clock';
import { isSearchable, PAGE_SIZE, pageButtons, parseQuery, searchRequest, withoutFilter, type SearchSort } from './query';
import { runSearch, type SearchResult, type SearchScope } from './searchApi';
import { applySuggestion, suggestionsFor, type Suggestion } from './suggestions';
import './search.css';

export interface MessageSearchPanelProps extends SearchScope {
  isOpen: boolean;
  onClose: () => void;
  channelName?: string | null;
  onResultClick: (result: SearchResult) => void;
}

const TYPING_DELAY_MS = 300;
const FOCUS_DELAY_MS = 100;

type Outcome =
  | { state: 'idle' }
  | { state: 'searching' }
  | { state: 'done'; results: SearchResult[]; total: number }
  | { state: 'failed'; error: string };

function resultTime(iso: string): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  const day = at.toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
  const time = at.toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit', hour12: true });
  return `${day}, ${time}`;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** The text with every query word of 2 or more characters marked. */
function highlighted(content: string, words: readonly string[]): ReactNode {
  const wanted = words.filter((word) => word.length >= 2);
  if (wanted.length === 0) return content;
  const pattern = new RegExp(`(${wanted.map(escapeRegExp).join('|')})`, 'gi');
  return content.split(pattern).map((part, index) => (index % 2 === 1 ? <mark key={index}>{part}</mark> : <Fragment key={index}>{part}</Fragment>));
}

function useSuggestionTexts() {
  const { t } = useLingui();
  const descriptions: Record<string, string> = {
    from: t`Messages from a user`,
    mentions: t`Messages mentioning a user`,
    has: t`Link, image, file, video`,
    before: t`Before a date`,
    after: t`After a date`,
    on: t`On a specific date`,
    in: t`In a channel`,
    pinned: t`Pinned messages`,
  };
  const headings = { 'all-filters': t`Search Filters`, filters: t`Filters`, content: t`Content type`, date: t`Date` };
  return { descriptions, headings, dateHint: t`e.g. 2026-01-15` };
}

function ResultRow({ result, words, showChannel, onClick }: { result: SearchResult; words: string[]; showChannel: boolean; onClick: () => void }) {
  const { t } = useLingui();
  const body =
    result.content !== ''
      ? highlighted(result.content, words)
      : result.attachmentCount === 1
        ? t`Attachment`
        : result.attachmentCount > 1
          ? t`${result.attachmentCount} attachments`
          : t`No content`;
  return (
    <li>
      <button type="button" className="search-result" onClick={onClick} data-result-id={result.id}>
        {showChannel && result.channelName && <span className="search-result-channel">#{result.channelName}</span>}
        <span className="search-result-head">
          <Avatar name={result.senderName} src={result.senderAvatar} size={24} />
          <span className="search-result-name">{result.senderName}</span>
          <span className="search-result-time">{resultTime(result.createdAt)}</span>
        </span>
        <span className="search-result-text">{body}</span>
      </button>
    </li>
  );
}

function Pagination({ page, last, onPage }: { page: number; last: number; onPage: (page: number) => void }) {
  const { t } = useLingui();
  if (last <= 1) return null;
  return (
    <nav className="search-pages" aria-label={t`Result pages`}>
      <Button size="sm" disabled={page <= 1} onClick={() => onPage(page - 1)} aria-label={t`Previous page`}>
        ‹
      </Button>
      {pageButtons(page, last).map((entry, index) =>
        entry === '...' ? (
          <span key={`gap-${index}`} className="search-pages-gap">
            ...
          </span>
        ) : (
          <Button
            key={entry}
            size="sm"
            variant={entry === page ? 'primary' : 'secondary'}
            aria-current={entry === page ? 'page' : undefined}
            onClick={() => onPage(entry)}
          >
            {entry}
          </Button>
        ),
      )}
      <Button size="sm" disabled={page >= last} onClick={() => onPage(page + 1)} aria-label={t`Next page`}>
        ›
      </Button>
    </nav>
  );
}

export function MessageSearchPanel({ isOpen, onClose, channelId, serverId, channelName, dmUserId, onResultClick }: MessageSearchPanelProps) {
  const { t } = useLingui();
  const texts = useSuggestionTexts();
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<SearchSort>('newest');
  const [page, setPage] = useState(1);
  const [outcome, setOutcome] = useState<Outcome>({ state: 'idle' });
  const [selected, setSelected] = useState(-1);
  const fieldRef = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // Only the latest search may write its answer.
  const generation = useRef(0);
  const inFlight = useRef<AbortController | null>(null);
  const scope = useMemo<SearchScope>(() => ({ channelId, serverId, dmUserId }), [channelId, serverId, dmUserId]);

  const parsed = useMemo(() => parseQuery(query), [query]);
  const showingResults = outcome.state === 'done' && outcome.results.length > 0;
  const suggestions = useMemo(() => suggestionsFor(query, showingResults), [query, showingResults]);

  const cancelPending = () => {
    clearTimeout(timer.current);
    inFlight.current?.abort();
    inFlight.current = null;
    generation.current += 1;
  };

  const search = useCallback(
    async (text: string, wantedPage: number, wantedSort: SearchSort) => {
      cancelPending();
      const parsedNow = parseQuery(text);
      if (!isSearchable(parsedNow)) {
        setOutcome({ state: 'idle' });
        return;
      }
      const mine = generation.current;
      const controller = new AbortController();
      inFlight.current = controller;
      setPage(wantedPage);
      setOutcome({ state: 'searching' });
      const request = searchRequest(parsedNow, wantedSort, new Date(clock.now()));
      const answer = await runSearch(scope, request, wantedPage, controller.signal);
      if (mine !== generation.current) return;
      inFlight.current = null;
      setSelected(-1);
      setOutcome(answer.success ? { state: 'done', results: answer.results, total: answer.total } : { state: 'failed', error: answer.error });
    },
    [scope],
  );

  const searchSoon = (text: string) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => void search(text, 1, sort), TYPING_DELAY_MS);
  };

  useEffect(() => {
    if (!isOpen) return;
    const focus = setTimeout(() => fieldRef.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(focus);
  }, [isOpen]);

  useEffect(() => () => cancelPending(), []);

  const close = () => {
    cancelPending();
    setQuery('');
    setOutcome({ state: 'idle' });
    setPage(1);
    setSelected(-1);
    onClose();
  };

  const change = (text: string) => {
    setQuery(text);
    setSelected(-1);
    searchSoon(text);
  };

  const apply = (entry: Suggestion) => {
    if (!suggestions || entry.insert === null) return;
    const text = applySuggestion(query, suggestions, entry);
    setQuery(text);
    setSelected(-1);
    if (suggestions.group === 'content') searchSoon(text);
    else clearTimeout(timer.current);
    fieldRef.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const entries = suggestions?.entries ?? [];
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
    } else if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && entries.length > 0) {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setSelected((current) => (current < 0 ? (step > 0 ? 0 : entries.length - 1) : (current + step + entries.length) % entries.length));
    } else if (event.key === 'Tab' && entries.length > 0) {
      event.preventDefault();
      apply(entries[selected >= 0 ? selected : 0]!);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (selected >= 0 && entries[selected]) apply(entries[selected]!);
      else void search(query, 1, sort);
    }
  };

  const removeFilter = (index: number) => {
    const filter = parsed.filters[index];
    if (!filter) return;
    const text = withoutFilter(query, filter);
    setQuery(text);
    void search(text, 1, sort);
  };

  const chooseSort = (next: SearchSort) => {
    setSort(next);
    if (query.trim().length >= 2) void search(query, 1, next);
  };

  const quickFilter = (text: string) => {
    setQuery(text);
    fieldRef.current?.focus();
  };

  if (!isOpen) return null;

  const total = outcome.state === 'done' ? outcome.total : 0;
  const last = Math.max(1, Math.ceil(total / PAGE_SIZE));
  const words = parsed.text.split(' ');
  const place = dmUserId ? t`this conversation` : channelId && channelName ? `#${channelName}` : t`this server`;
  const heading = showingResults ? (total === 1 ? t`${total} result` : t`${total} results`) : t`Search Messages`;

  return (
    <aside className="search-panel" aria-label={t`Search Messages`}>
      <header className="search-panel-head">
        <div>
          <h2>{heading}</h2>
          <p>
            {t`Searching in`} {place}
          </p>
        </div>
        <Button size="sm" onClick={close} aria-label={t`Close search`}>
          ×
        </Button>
      </header>
      <div className="search-field">
        <input
          ref={fieldRef}
          type="search"
          value={query}
          placeholder={dmUserId ? t`Search this conversation...` : t`Search messages...`}
          aria-label={t`Search`}
          role="combobox"
          aria-expanded={suggestions !== null}
          aria-controls="search-suggestions"
          onChange={(event) => change(event.target.value)}
          onKeyDown={onKeyDown}
        />
        {query !== '' && (
          <button type="button" className="search-clear" aria-label={t`Clear search`} onClick={() => {
            cancelPending();
            setQuery('');
            setOutcome({ state: 'idle' });
          }}>
            ×
          </button>
        )}
      </div>
      {parsed.filters.length > 0 && (
        <ul className="search-chips">
          {parsed.filters.map((filter, index) => (
            <li key={`${filter.raw}-${index}`} className={filter.exclude ? 'search-chip is-excluded' : 'search-chip'}>
              <span>
                {filter.exclude ? '-' : ''}
                {filter.key}:{filter.value}
              </span>
              <button type="button" aria-label={t`Remove filter`} onClick={() => removeFilter(index)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      {suggestions && (
        <div className="search-suggestions" id="search-suggestions" role="listbox" aria-label={texts.headings[suggestions.group]}>
          <h3>{texts.headings[suggestions.group]}</h3>
          {suggestions.entries.map((entry, index) => (
            <div
              key={entry.label}
              role="option"
              aria-selected={index === selected}
              className={index === selected ? 'search-suggestion is-selected' : 'search-suggestion'}
              onMouseDown={(event) => {
                event.preventDefault();
                apply(entry);
              }}
            >
              <strong>{entry.insert === null ? entry.label : entry.insert}</strong>
              <span>{suggestions.group === 'all-filters' || suggestions.group === 'filters' ? texts.descriptions[entry.label] : entry.insert === null ? texts.dateHint : ''}</span>
            </div>
          ))}
        </div>
      )}
      {showingResults && (
        <div className="search-sorts" role="group" aria-label={t`Sort`}>
          {(
            [
              ['newest', t`Newest`],
              ['oldest', t`Oldest`],
              ['relevant', t`Relevant`],
            ] as const
          ).map(([value, label]) => (
            <Button key={value} size="sm" variant={sort === value ? 'primary' : 'secondary'} aria-pressed={sort === value} onClick={() => chooseSort(value)}>
              {label}
            </Button>
          ))}
        </div>
      )}
      <div className="search-body">
        {outcome.state === 'idle' && (
          <div className="search-hint">
            <p>{t`Type a keyword to search, or use filters above.`}</p>
            <p>
              <kbd>{t`Tab`}</kbd> {t`complete`} <kbd>{t`Esc`}</kbd> {t`close`}
            </p>
          </div>
        )}
        {outcome.state === 'searching' && (
          <ul className="search-skeleton" aria-busy="true" aria-label={t`Searching`}>
            {[0, 1, 2, 3].map((row) => (
              <li key={row} />
            ))}
          </ul>
        )}
        {outcome.state === 'failed' && (
          <div className="search-failed" role="alert">
            <p>{outcome.error}</p>
            <Button onClick={() => void search(query, page, sort)}>{t`Try again`}</Button>
          </div>
        )}
        {outcome.state === 'done' && outcome.results.length === 0 && (
          <div className="search-none">
            <p>{t`No results found`}</p>
            <p>{t`Try different keywords or adjust your filters.`}</p>
            <div className="search-quick">
              {['from:', 'has:image', 'before:'].map((text) => (
                <Button key={text} size="sm" onClick={() => quickFilter(text)}>
                  {text}
                </Button>
              ))}
            </div>
          </div>
        )}
        {showingResults && (
          <>
            <ul className="search-results">
              {outcome.results.map((result) => (
                <ResultRow key={result.id} result={result} words={words} showChannel={!dmUserId} onClick={() => onResultClick(result)} />
              ))}
            </ul>
            <Pagination page={page} last={last} onPage={(next) => void search(query, next, sort)} />
          </>
        )}
      </div>
    </aside>
  );
}
