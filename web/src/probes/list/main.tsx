// A test page that shows one channel in the message list against a local platform server, with
// the search panel beside it; never part of the web client. It stands in for the channel view as
// the list's host: paging calls, the button back to the present and the jump to a search result.
// The composer's place below the list stays empty.
import { I18nProvider } from '@lingui/react';
import { useCallback, useMemo, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { ToastArea } from '../../components/Toast';
import { Button } from '../../components/Button';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { authState, initialize, login, useAuthStore } from '../../features/auth';
import {
  fetchInitialMessages,
  fetchNewerMessages,
  fetchOlderMessages,
  forceRefreshMessages,
  groupMessages,
  jumpToMessageFetch,
  MessageListProvider,
  MessageSearchPanel,
  ScrollToBottomButton,
  setActiveChannel,
  useMessageList,
  useMessageLoading,
  VirtualMessageList,
  type Message,
  type MessageListValues,
} from '../../features/messages';
import { getBuffer } from '../../features/messages/state';
import { applyStoredMode } from '../../features/theme';
import { socketService } from '../../realtime/socketService';
import '../../app/app.css';
import { bootProbe } from '../boot';
import type { ListMetrics, ListReport, OpenTiming, ScrollPass } from './types';
import './list.css';

applyStoredMode();
bootProbe();
const calls: string[] = [];
const shown = { channelId: '', serverId: '' };
let show: (place: { channelId: string; serverId: string } | null) => void = () => undefined;
let openSearch: () => void = () => undefined;

const time = (message: Message) =>
  new Date(message.createdAt).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
const nothing = () => undefined;

const list = () => document.querySelector<HTMLElement>('.message-list');
const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

function Host({ channelId, serverId }: { channelId: string; serverId: string }) {
  const messages = useMessageList();
  const loading = useMessageLoading();
  const items = useMemo(() => groupMessages(messages), [messages]);
  const user = useAuthStore((store) => store.user);
  const [atBottom, setAtBottom] = useState(true);
  const [searching, setSearching] = useState(false);
  const [highlight, setHighlight] = useState<string | null>(null);
  const scrollToBottom = useRef<(() => void) | null>(null);
  openSearch = () => setSearching(true);
  const values = useMemo<MessageListValues>(
    () => ({
      user,
      formatTimestamp: time,
      showUserProfileCard: nothing,
      scrollToMessage: nothing,
      handleReplyClick: nothing,
      handleEditClick: nothing,
      handleDeleteMessage: nothing,
      handleReaction: nothing,
      currentServer: null,
      canManageMessages: false,
      canReact: false,
      isPreview: false,
      channelId,
      isDM: false,
      serverId,
    }),
    [user, channelId, serverId],
  );
  const toPresent = useCallback(async () => {
    if (loading.hasNewer) await forceRefreshMessages(channelId, false);
    scrollToBottom.current?.();
  }, [channelId, loading.hasNewer]);
  const jump = useCallback(
    async (messageId: string) => {
      calls.push(`jump:${messageId}`);
      setSearching(false);
      await jumpToMessageFetch(channelId, messageId, false);
      for (let tries = 0; tries < 60; tries += 1) {
        const row = document.querySelector(`[data-message-id="${CSS.escape(messageId)}"]`);
        if (row) {
          row.scrollIntoView({ block: 'center' });
          setHighlight(messageId);
          setTimeout(() => setHighlight(null), 2000);
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    [channelId],
  );
  return (
    <MessageListProvider value={values}>
      <div className="list-probe">
        <main className="list-probe-main">
          <div className="list-probe-bar">
            <Button size="sm" onClick={() => setSearching(true)}>
              Search
            </Button>
          </div>
          <div className="list-probe-log">
            <VirtualMessageList
              conversationId={channelId}
              items={items}
              isLoadingOlder={loading.isLoadingOlder}
              isLoadingNewer={loading.isLoadingNewer}
              hasMore={loading.hasMore}
              hasNewer={loading.hasNewer}
              onLoadOlder={() => void fetchOlderMessages(channelId)}
              onLoadNewer={() => void fetchNewerMessages(channelId)}
              onAtBottomChange={setAtBottom}
              highlightedMessageId={highlight}
              scrollToBottomRef={scrollToBottom}
            />
            <ScrollToBottomButton visible={!atBottom || loading.hasNewer} detached={loading.hasNewer} onClick={() => void toPresent()} />
          </div>
        </main>
        <MessageSearchPanel
          isOpen={searching}
          onClose={() => setSearching(false)}
          channelId={channelId}
          serverId={serverId}
          channelName="general"
          onResultClick={(result) => void jump(result.id)}
        />
      </div>
    </MessageListProvider>
  );
}

function Page() {
  const [place, setPlace] = useState<{ channelId: string; serverId: string } | null>(null);
  show = setPlace;
  return (
    <I18nProvider i18n={i18n}>
      {place ? <Host key={place.channelId} {...place} /> : <p>No channel open</p>}
      <ToastArea top={0} />
    </I18nProvider>
  );
}

createRoot(document.getElementById('root')!).render(<Page />);

function metrics(): ListMetrics {
  const container = list();
  const buffer = getBuffer(shown.channelId);
  const ids = buffer?.messages ?? [];
  const scrollTop = container?.scrollTop ?? 0;
  const scrollHeight = container?.scrollHeight ?? 0;
  const clientHeight = container?.clientHeight ?? 0;
  return {
    scrollTop,
    scrollHeight,
    clientHeight,
    atBottom: scrollHeight - scrollTop - clientHeight < 1,
    hasMore: buffer?.hasMoreBefore ?? true,
    hasNewer: buffer?.hasMoreAfter ?? false,
    loading: Boolean(buffer?.isLoadingInitial || buffer?.isLoadingOlder || buffer?.isLoadingNewer),
    firstId: ids[0]?.id ?? null,
    lastId: ids.at(-1)?.id ?? null,
    count: ids.length,
  };
}

function rowTops(): Record<string, number> {
  const container = list();
  if (!container) return {};
  const box = container.getBoundingClientRect();
  const tops: Record<string, number> = {};
  for (const row of container.querySelectorAll<HTMLElement>('[data-message-id]')) {
    const rect = row.getBoundingClientRect();
    if (rect.bottom > box.top && rect.top < box.bottom) tops[row.dataset.messageId!] = rect.top - box.top;
  }
  return tops;
}

/** The first row on screen and where it stands. */
function readingRow(container: HTMLElement): { id: string; top: number } | null {
  const box = container.getBoundingClientRect();
  for (const row of container.querySelectorAll<HTMLElement>('[data-message-id]')) {
    const rect = row.getBoundingClientRect();
    if (rect.bottom > box.top) return { id: row.dataset.messageId!, top: rect.top - box.top };
  }
  return null;
}

function rowTop(container: HTMLElement, id: string): number | null {
  const row = container.querySelector(`[data-message-id="${CSS.escape(id)}"]`);
  return row ? row.getBoundingClientRect().top - container.getBoundingClientRect().top : null;
}

async function fillWindow(channelId: string, fill: number): Promise<void> {
  for (let tries = 0; tries < 20; tries += 1) {
    const buffer = getBuffer(channelId);
    if (!buffer || buffer.messages.length >= fill || !buffer.hasMoreBefore) return;
    await fetchOlderMessages(channelId);
  }
}

async function open(channelId: string, serverId: string, fill = 0): Promise<OpenTiming> {
  Object.assign(shown, { channelId, serverId });
  setActiveChannel(channelId, false);
  await fetchInitialMessages(channelId, false);
  if (fill > 0) await fillWindow(channelId, fill);
  const start = performance.now();
  show({ channelId, serverId });
  let firstRowMs = -1;
  let settledMs = -1;
  let last = '';
  let stableSince = 0;
  let stable = 0;
  while (performance.now() - start < 10_000) {
    const at = await frame();
    const container = list();
    const rows = container?.querySelectorAll('[data-message-id]').length ?? 0;
    if (rows > 0 && firstRowMs < 0) firstRowMs = at - start;
    if (firstRowMs < 0 || !container) continue;
    const now = `${container.scrollHeight}:${container.scrollTop}:${rows}`;
    if (now === last) stable += 1;
    else {
      last = now;
      stable = 0;
      stableSince = at;
    }
    if (stable >= 5) {
      settledMs = stableSince - start;
      break;
    }
  }
  return { firstRowMs, settledMs, rows: list()?.querySelectorAll('[data-message-id]').length ?? 0 };
}

async function scrollPass(stepPx: number): Promise<ScrollPass> {
  const container = list();
  if (!container) throw new Error('No list shown');
  const start = performance.now();
  let phase: 'up' | 'down' | 'done' = 'up';
  let tracked: { id: string; top: number } | null = null;
  let maxDriftPx = 0;
  let longestFrameMs = 0;
  let frames = 0;
  let previous = await frame();
  let reachedStart = false;
  while (phase !== 'done' && performance.now() - start < 240_000) {
    const at = await frame();
    longestFrameMs = Math.max(longestFrameMs, at - previous);
    previous = at;
    frames += 1;
    if (tracked) {
      const top = rowTop(container, tracked.id);
      if (top !== null) maxDriftPx = Math.max(maxDriftPx, Math.abs(top - tracked.top));
    }
    const now = metrics();
    if (phase === 'up') {
      if (!now.hasMore && now.scrollTop === 0 && !now.loading) {
        reachedStart = document.querySelector('.message-list-start') !== null;
        phase = 'down';
      } else container.scrollTop = Math.max(0, container.scrollTop - stepPx);
    }
    if (phase === 'down') {
      if (!now.hasNewer && now.atBottom && !now.loading) phase = 'done';
      else container.scrollTop += stepPx;
    }
    tracked = readingRow(container);
  }
  return { maxDriftPx, longestFrameMs, frames, reachedStart, reachedPresent: phase === 'done', ms: performance.now() - start };
}

window.listProbe = {
  ready: Promise.all([activateEnglish(), initialize()]).then(() => undefined),
  login: (email, password) => login(email, password),
  connected: () => socketService.connected() && authState.isAuthenticated,
  open,
  close: () => show(null),
  metrics,
  rowTops,
  scrollTo(top) {
    const container = list();
    if (container) container.scrollTop = top;
  },
  scrollPass,
  openSearch: () => openSearch(),
  hostCalls: () => [...calls],
};

// Inside the shell nothing can reach into the page: with report=1 it signs in with the start
// query's account, opens its channel with 200 messages, makes one pass and prints what it measured.
const start = new URLSearchParams(window.location.search);

function until(done: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    const check = () => (done() ? resolve() : void setTimeout(check, 50));
    check();
  });
}

async function report(): Promise<void> {
  const probe = window.listProbe!;
  await probe.ready;
  await login(start.get('email') ?? '', start.get('password') ?? '');
  await until(() => probe.connected());
  const opened = await probe.open(start.get('channel') ?? '', start.get('server') ?? '', Number(start.get('fill') ?? '200'));
  const pass = await probe.scrollPass(Number(start.get('step') ?? '400'));
  const line: ListReport = { origin: `${window.location.protocol}//${window.location.host}`, open: opened, pass };
  console.log(`LIST-PROBE ${JSON.stringify(line)}`);
}

if (start.get('report') === '1') void report();
