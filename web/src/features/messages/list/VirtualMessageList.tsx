// The scrolling timeline of a conversation. It keeps the reading position itself (the browser's
// own scroll anchoring is off), so WebKit and Chromium behave the same: older pages put above,
// newer ones put below and the window trimmed at either end leave the rows on screen where they
// were.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { DateDivider, UnreadDivider } from '../groups/Dividers';
import type { DisplayItem } from '../groups/grouping';
import { MessageGroup } from '../groups/MessageGroup';
import { getScrollPosition, saveScrollPosition } from '../state';
import { BottomSentinel, TopSentinel } from './ListParts';
import {
  distanceToBottom,
  firstPosition,
  nextAtBottom,
  PAGE_TRIGGER_PX,
  prependShift,
  type PrependAnchor,
} from './position';
import './list.css';

export type ListItem =
  | DisplayItem
  | { type: 'load-more'; key: 'load-more-trigger' }
  | { type: 'load-more-newer'; key: 'load-more-newer-trigger' }
  | { type: 'unread-divider'; key: 'unread-divider' }
  | { type: string; key: string; [field: string]: unknown };

export interface VirtualMessageListProps {
  /** Where the position is remembered (the channel or conversation id). */
  conversationId: string;
  items: readonly ListItem[];
  isLoadingOlder: boolean;
  isLoadingNewer: boolean;
  hasMore: boolean;
  hasNewer: boolean;
  onLoadOlder: () => void;
  onLoadNewer: () => void;
  onAtBottomChange?: (atBottom: boolean) => void;
  highlightedMessageId?: string | null;
  scrollToBottomRef?: RefObject<(() => void) | null>;
  recheckSentinelsRef?: RefObject<(() => void) | null>;
  onSaveScrollPosition?: (offset: number, atBottom: boolean, height: number) => void;
  renderCustomItem?: (item: ListItem) => ReactNode;
  readyToLoad?: boolean;
}

const READY_AFTER_MS = 150;
const SENTINEL_MARGIN_PX = 200;
const NEWER_SENTINEL_PX = 150;

const smooth = (): ScrollBehavior =>
  window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ? 'auto' : 'smooth';

function groupElements(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>('[data-item-type="messages"]')];
}

/**
 * Where an element stands in the content, whatever the offset: the reader may scroll between
 * taking an anchor and the page's arrival, and only what the page moved is corrected.
 */
const offsetIn = (container: HTMLElement, element: Element) =>
  element.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop;

/** A message's row as the list draws it, in `within` (the whole page unless named). */
export function messageRow(messageId: string, within: ParentNode = document): HTMLElement | null {
  return within.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(messageId)}"]`);
}

// Anchors are message rows: a group's key changes when the window is trimmed inside it, a row's never.
const rowElement = (container: HTMLElement, messageId: string) => messageRow(messageId, container);

function itemElement(container: HTMLElement, key: string): HTMLElement | null {
  return container.querySelector<HTMLElement>(`[data-item-key="${CSS.escape(key)}"]`);
}

const firstRow = (group: HTMLElement | undefined) => group?.querySelector<HTMLElement>('[data-message-id]') ?? null;

/** The first row whose lower edge is below the container's top: the one being read. */
function readingRow(container: HTMLElement): HTMLElement | null {
  const top = container.getBoundingClientRect().top;
  for (const row of container.querySelectorAll<HTMLElement>('[data-message-id]')) {
    if (row.getBoundingClientRect().bottom > top) return row;
  }
  return null;
}

function anchorAt(container: HTMLElement, row: HTMLElement | null): PrependAnchor {
  return {
    scrollTop: container.scrollTop,
    scrollHeight: container.scrollHeight,
    anchorKey: row?.dataset.messageId ?? null,
    anchorOffsetTop: row ? offsetIn(container, row) : 0,
  };
}

function Item({ item, highlighted, renderCustomItem }: { item: ListItem; highlighted: boolean; renderCustomItem?: (item: ListItem) => ReactNode }) {
  switch (item.type) {
    case 'unread-divider':
      return <UnreadDivider />;
    case 'date':
      return <DateDivider date={(item as Extract<DisplayItem, { type: 'date' }>).date} />;
    case 'messages':
    case 'group':
      return (
        <div className={highlighted ? 'message-list-highlight' : undefined}>
          <MessageGroup group={(item as Extract<DisplayItem, { type: 'messages' }>).group} />
        </div>
      );
    default:
      return <>{renderCustomItem?.(item) ?? null}</>;
  }
}

export function VirtualMessageList({
  conversationId,
  items,
  isLoadingOlder,
  isLoadingNewer,
  hasMore,
  hasNewer,
  onLoadOlder,
  onLoadNewer,
  onAtBottomChange,
  highlightedMessageId = null,
  scrollToBottomRef,
  recheckSentinelsRef,
  onSaveScrollPosition,
  renderCustomItem,
  readyToLoad,
}: VirtualMessageListProps) {
  const containerRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  const topRef = useRef<HTMLDivElement>(null);
  const bottomRef = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const initialised = useRef(false);
  const ownScroll = useRef(false);
  /** The row kept in place while a page in either direction comes in. */
  const pending = useRef<{ anchor: PrependAnchor; direction: 'older' | 'newer'; sawLoading: boolean; startItems: readonly ListItem[] } | null>(null);
  /** The row being read, for content that changes size under it. */
  const reading = useRef<PrependAnchor | null>(null);
  const lastKey = useRef<string | null>(null);
  // The offset as the reader left it before this render's changes reach the page: removing
  // content can clamp the offset before a correction runs, and the correction starts from here.
  const offsetBeforeCommit = useRef(0);
  offsetBeforeCommit.current = containerRef.current?.scrollTop ?? 0;
  const [mountedReady, setMountedReady] = useState(false);
  const ready = readyToLoad ?? mountedReady;

  const latest = useRef({ items, isLoadingOlder, isLoadingNewer, hasMore, hasNewer, onLoadOlder, onLoadNewer, onAtBottomChange, onSaveScrollPosition, ready });
  latest.current = { items, isLoadingOlder, isLoadingNewer, hasMore, hasNewer, onLoadOlder, onLoadNewer, onAtBottomChange, onSaveScrollPosition, ready };

  useEffect(() => {
    if (readyToLoad !== undefined) return;
    const timer = window.setTimeout(() => setMountedReady(true), READY_AFTER_MS);
    return () => window.clearTimeout(timer);
  }, [readyToLoad]);

  const setOwnScrollTop = useCallback((top: number) => {
    const container = containerRef.current;
    if (!container) return;
    // Later corrections of the same commit start from here.
    offsetBeforeCommit.current = top;
    if (Math.abs(container.scrollTop - top) < 0.5) return;
    ownScroll.current = true;
    container.scrollTop = top;
  }, []);

  const reportAtBottom = useCallback((value: boolean) => {
    if (atBottom.current === value) return;
    atBottom.current = value;
    latest.current.onAtBottomChange?.(value);
  }, []);

  const save = useCallback(() => {
    const container = containerRef.current;
    if (!container) return;
    saveScrollPosition(conversationId, container.scrollTop, atBottom.current, container.scrollHeight);
    latest.current.onSaveScrollPosition?.(container.scrollTop, atBottom.current, container.scrollHeight);
  }, [conversationId]);

  const loadOlder = useCallback(() => {
    const container = containerRef.current;
    const now = latest.current;
    if (!container || !now.ready || now.isLoadingOlder || !now.hasMore || pending.current) return;
    // The second group from the top: the first may be cut by the sentinel's edge.
    const groups = groupElements(container);
    const anchor = anchorAt(container, firstRow(groups[1] ?? groups[0]));
    pending.current = { anchor, direction: 'older', sawLoading: false, startItems: latest.current.items };
    now.onLoadOlder();
  }, []);

  const loadNewer = useCallback(() => {
    const container = containerRef.current;
    const now = latest.current;
    if (!container || !now.ready || now.isLoadingNewer || !now.hasNewer || pending.current) return;
    pending.current = { anchor: anchorAt(container, readingRow(container)), direction: 'newer', sawLoading: false, startItems: latest.current.items };
    now.onLoadNewer();
  }, []);

  const pageFromMetrics = useCallback(() => {
    const container = containerRef.current;
    if (!container) return;
    if (container.scrollTop < PAGE_TRIGGER_PX) loadOlder();
    if (distanceToBottom(container.scrollHeight, container.scrollTop, container.clientHeight) < PAGE_TRIGGER_PX) loadNewer();
  }, [loadOlder, loadNewer]);

  const scrollToBottom = useCallback((behavior: ScrollBehavior = smooth()) => {
    const container = containerRef.current;
    if (!container) return;
    ownScroll.current = true;
    container.scrollTo({ top: container.scrollHeight, behavior });
    reportAtBottom(true);
  }, [reportAtBottom]);

  // The user's scrolling: passive, reads the metrics only.
  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    const onScroll = () => {
      const distance = distanceToBottom(container.scrollHeight, container.scrollTop, container.clientHeight);
      reportAtBottom(nextAtBottom(atBottom.current, distance));
      reading.current = anchorAt(container, readingRow(container));
      if (ownScroll.current) {
        ownScroll.current = false;
        return;
      }
      if (!initialised.current) return;
      save();
      pageFromMetrics();
    };
    const onScrollEnd = () => {
      if (initialised.current) pageFromMetrics();
    };
    container.addEventListener('scroll', onScroll, { passive: true });
    container.addEventListener('scrollend', onScrollEnd, { passive: true });
    return () => {
      container.removeEventListener('scroll', onScroll);
      container.removeEventListener('scrollend', onScrollEnd);
    };
  }, [save, pageFromMetrics, reportAtBottom]);

  // Pages coming in: the kept row goes back where it stood.
  useLayoutEffect(() => {
    const container = containerRef.current;
    const held = pending.current;
    if (!container || !held) return;
    const loading = held.direction === 'older' ? isLoadingOlder : isLoadingNewer;
    const element = held.anchor.anchorKey ? rowElement(container, held.anchor.anchorKey) : null;
    const shift =
      held.direction === 'older'
        ? prependShift(held.anchor, element ? offsetIn(container, element) : null, container.scrollHeight)
        : element
          ? offsetIn(container, element) - held.anchor.anchorOffsetTop
          : 0;
    setOwnScrollTop(offsetBeforeCommit.current + shift);
    held.anchor = anchorAt(container, element);
    if (loading) held.sawLoading = true;
    else if (held.sawLoading || items !== held.startItems) {
      pending.current = null;
      reading.current = anchorAt(container, readingRow(container));
      // A page put below is history, not live messages: the list follows only once the reader
      // is really at the end again.
      const distance = distanceToBottom(container.scrollHeight, container.scrollTop, container.clientHeight);
      reportAtBottom(nextAtBottom(false, distance));
      // The sentinel is looked at again once the page has settled.
      requestAnimationFrame(() => recheck.current());
    }
  }, [items, isLoadingOlder, isLoadingNewer, hasMore, hasNewer, setOwnScrollTop, reportAtBottom]);

  // A load that never started (nothing more, a refused call) leaves no correction behind.
  useEffect(() => {
    const held = pending.current;
    if (!held || held.sawLoading) return;
    const timer = window.setTimeout(() => {
      if (pending.current === held && !held.sawLoading) pending.current = null;
    }, 1000);
    return () => window.clearTimeout(timer);
  });

  // The first position, once the items first arrive.
  useLayoutEffect(() => {
    const container = containerRef.current;
    if (!container || initialised.current || items.length === 0) return;
    initialised.current = true;
    const choice = firstPosition({
      hasNewer,
      remembered: getScrollPosition(conversationId),
      scrollHeight: container.scrollHeight,
      hasUnreadDivider: items.some((item) => item.type === 'unread-divider'),
    });
    if (choice.kind === 'offset') setOwnScrollTop(choice.top);
    else if (choice.kind === 'divider') {
      const divider = itemElement(container, 'unread-divider');
      if (divider) setOwnScrollTop(container.scrollTop + divider.getBoundingClientRect().bottom - container.getBoundingClientRect().top + 2);
    } else if (choice.kind === 'bottom') setOwnScrollTop(container.scrollHeight - container.clientHeight);
    atBottom.current = distanceToBottom(container.scrollHeight, container.scrollTop, container.clientHeight) < 30;
    latest.current.onAtBottomChange?.(atBottom.current);
    reading.current = anchorAt(container, readingRow(container));
    save();
  }, [items, hasNewer, conversationId, save, setOwnScrollTop]);

  // Following the live end.
  useEffect(() => {
    const key = items.at(-1)?.key ?? null;
    const changed = key !== lastKey.current;
    lastKey.current = key;
    if (changed && atBottom.current && initialised.current && !hasNewer && !pending.current) scrollToBottom();
  }, [items, hasNewer, scrollToBottom]);

  // Content that changes (images, embeds, late renders, the window trimmed at an end): at the
  // bottom the list stays there, elsewhere the row being read stays put.
  const contentHeight = useRef(0);
  const keepReadingRow = useCallback((base?: number) => {
    const container = containerRef.current;
    if (!container || pending.current || !initialised.current) return;
    const changed = container.scrollHeight !== contentHeight.current;
    contentHeight.current = container.scrollHeight;
    if (atBottom.current && !latest.current.hasNewer) {
      // Only a change of the content pulls the reader back down; a reader easing away from the
      // bottom (still within its margin) is left alone by renders that change nothing.
      if (changed) setOwnScrollTop(container.scrollHeight - container.clientHeight);
      return;
    }
    const held = reading.current;
    const element = held?.anchorKey ? rowElement(container, held.anchorKey) : null;
    if (!held || !element) return;
    const moved = offsetIn(container, element) - held.anchorOffsetTop;
    setOwnScrollTop((base ?? container.scrollTop) + moved);
    reading.current = anchorAt(container, element);
  }, [setOwnScrollTop]);

  useLayoutEffect(() => keepReadingRow(offsetBeforeCommit.current));

  useEffect(() => {
    const content = contentRef.current;
    if (!content || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => keepReadingRow());
    observer.observe(content);
    return () => observer.disconnect();
  }, [keepReadingRow]);

  // The sentinels, observed again each time the list becomes ready.
  const recheck = useRef<() => void>(() => undefined);
  useEffect(() => {
    const container = containerRef.current;
    const top = topRef.current;
    const bottom = bottomRef.current;
    if (!container || !top || !bottom || !ready || typeof IntersectionObserver === 'undefined') return;
    const older = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && initialised.current) loadOlder();
      },
      { root: container, rootMargin: `${SENTINEL_MARGIN_PX}px 0px 0px 0px` },
    );
    const newer = new IntersectionObserver(
      (entries) => {
        const near = distanceToBottom(container.scrollHeight, container.scrollTop, container.clientHeight) < NEWER_SENTINEL_PX;
        if (entries.some((entry) => entry.isIntersecting) && near && initialised.current) loadNewer();
      },
      { root: container, rootMargin: `0px 0px ${SENTINEL_MARGIN_PX}px 0px` },
    );
    const observe = () => {
      older.disconnect();
      newer.disconnect();
      older.observe(top);
      newer.observe(bottom);
    };
    observe();
    recheck.current = observe;
    return () => {
      older.disconnect();
      newer.disconnect();
      recheck.current = () => undefined;
    };
  }, [ready, loadOlder, loadNewer]);

  useEffect(() => {
    if (scrollToBottomRef) scrollToBottomRef.current = () => scrollToBottom();
    if (recheckSentinelsRef) recheckSentinelsRef.current = () => recheck.current();
  }, [scrollToBottomRef, recheckSentinelsRef, scrollToBottom]);

  useEffect(
    () => () => {
      if (initialised.current) save();
    },
    [save],
  );

  return (
    <div ref={containerRef} className="message-list" role="log" aria-label="Messages" data-ready={ready ? 'true' : 'false'}>
      <div ref={contentRef} className="message-list-content">
        <div ref={topRef} data-item-key="load-more-trigger" className="message-list-sentinel">
          <TopSentinel hasMore={hasMore} />
        </div>
        {items.map((item) => {
          if (item.type === 'load-more' || item.type === 'load-more-newer') return null;
          const highlighted =
            highlightedMessageId !== null &&
            item.type === 'messages' &&
            (item as Extract<DisplayItem, { type: 'messages' }>).group.messages.some((message) => message.id === highlightedMessageId);
          return (
            <div key={item.key} data-item-key={item.key} data-item-type={item.type === 'group' ? 'messages' : item.type}>
              <Item item={item} highlighted={highlighted} renderCustomItem={renderCustomItem} />
            </div>
          );
        })}
        <div ref={bottomRef} data-item-key="load-more-newer-trigger" className="message-list-sentinel">
          <BottomSentinel isLoadingNewer={isLoadingNewer} hasNewer={hasNewer} />
        </div>
      </div>
    </div>
  );
}
