// A test page that runs the real session, gateway and message buffers against a local platform
// server; never part of the web client.
import { subscribe } from 'valtio';
import { activateEnglish } from '../../i18n/catalogs';
import { EventRouter, eventRouter, type Processor } from '../../realtime/eventRouter';
import { socketService } from '../../realtime/socketService';
import { authState, initialize, login } from '../../features/auth';
import {
  ensureBuffer,
  fetchInitialMessages,
  fetchNewerMessages,
  fetchOlderMessages,
  jumpToMessageFetch,
  removeBuffer,
  sendMessage,
  setActiveChannel,
  type Message,
  type SendResult,
  messageProc,
} from '../../features/messages';
import { getBuffer } from '../../features/messages/state';
import { fillNewerSide, fillOlderSide, setWindow } from '../../features/messages/window';
import { bootProbe } from '../boot';
import type { BufferView, IngestFigures, ProbeSend } from './types';

bootProbe();

subscribe(authState, () => {
  (document.getElementById('status') as HTMLElement).textContent = authState.isAuthenticated
    ? 'signed in'
    : 'signed out';
});

const ids = (messages: readonly Message[]) => messages.map((message) => message.id);

function view(key: string): BufferView | null {
  const buffer = getBuffer(key);
  if (!buffer) return null;
  return {
    ready: buffer.ready,
    ids: ids(buffer.messages),
    contents: buffer.messages.map((message) => message.content),
    statuses: buffer.messages.map((message) => message._status ?? null),
    older: ids(buffer.olderBuffer.messages),
    newer: ids(buffer.newerBuffer.messages),
    hasMoreBefore: buffer.hasMoreBefore,
    hasMoreAfter: buffer.hasMoreAfter,
    gapCount: buffer.gapCount,
  };
}

const sends: Promise<SendResult>[] = [];
const settled = new Map<number, SendResult>();

function send(payload: ProbeSend): number {
  const index = sends.length;
  const promise = sendMessage(payload, []);
  sends.push(promise);
  void promise.then((result) => settled.set(index, result));
  return index;
}

let benchSerial = 0;

function benchMessage(channelId: string, n: number, at: number): Message {
  benchSerial += 1;
  return {
    id: `bench${benchSerial.toString(16).padStart(20, '0')}`,
    channelId,
    serverId: 'bench-server',
    isDirect: false,
    receiverId: null,
    senderId: 'bench-author',
    senderName: 'Bench Author',
    senderUsername: 'bench',
    senderAvatar: null,
    senderIsBot: false,
    content: `Message ${n} in ${channelId}: a line of ordinary chat text`,
    createdAt: new Date(at).toISOString(),
    attachments: [],
    reactions: {},
  } as Message;
}

const channel = new MessageChannel();
const waiting: (() => void)[] = [];
channel.port1.onmessage = () => waiting.shift()?.();

/** A new page-thread task, without the 4 ms clamp of nested timers. */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(null);
  });
}

/** A task of the page thread longer than this holds up a frame. */
const SLOW_MS = 4;

interface Run<T> {
  payloads: T[];
  step: (payload: T) => void;
  /** Each batch's wall time per event. */
  batches: number[];
  /** When each batch ran, for the long-task observer. */
  spans: [number, number][];
  longestMs: number;
  /** Steps of more than SLOW_MS. */
  slow: number;
}

const run = <T>(payloads: T[], step: (payload: T) => void): Run<T> => ({
  payloads,
  step,
  batches: [],
  spans: [],
  longestMs: 0,
  slow: 0,
});

/** One batch of a run: each payload in a task of its own. */
async function runBatch<T>(target: Run<T>, from: number, to: number): Promise<void> {
  const batchStart = performance.now();
  for (let i = from; i < to; i++) {
    const started = performance.now();
    target.step(target.payloads[i] as T);
    const took = performance.now() - started;
    target.longestMs = Math.max(target.longestMs, took);
    if (took > SLOW_MS) target.slow += 1;
    await nextTask();
  }
  const now = performance.now();
  target.batches.push((now - batchStart) / (to - from));
  target.spans.push([batchStart, now]);
}

/**
 * The two runs take turns batch by batch (each going first in every other pair), so a change in
 * the machine's load meets both alike.
 */
async function inTurns<A, B>(first: Run<A>, second: Run<B>, batch: number): Promise<void> {
  for (let from = 0, pair = 0; from < first.payloads.length; from += batch, pair += 1) {
    const to = Math.min(from + batch, first.payloads.length);
    if (pair % 2 === 0) {
      await runBatch(first, from, to);
      await runBatch(second, from, to);
    } else {
      await runBatch(second, from, to);
      await runBatch(first, from, to);
    }
  }
}

// The same processor behind a router that skips the schemas: the validation's share of the cost.
const uncheckedRouter = new EventRouter({ covers: () => true, check: (_event, value) => ({ ok: true, value }) });
uncheckedRouter.register('MESSAGE_CREATE', messageProc.MESSAGE_CREATE as Processor);

interface IngestInputs {
  keys: string[];
  /** One copy of the arrivals per run, so neither run meets texts the other already read. */
  storePayloads: Message[];
  plainPayloads: Message[];
}

let inputs: IngestInputs | null = null;

/** Arrivals as the gateway hands them over: each parsed from its own frame. */
const parsedCopy = (payloads: readonly object[]) =>
  payloads.map((payload) => JSON.parse(JSON.stringify(payload)) as Message);

/**
 * Lays out `conversations` ready channel buffers and `events` MESSAGE_CREATE arrivals spread over
 * them, for `benchIngest`. The driver collects garbage in between, so neither run pays for moving
 * the other's inputs out of the young generation.
 */
function benchPrepare(conversations: number, events: number): void {
  const keys = Array.from({ length: conversations }, (_, i) => `bench-channel-${i}`);
  let clock = Date.parse('2026-01-01T00:00:00Z');
  for (const key of keys) {
    const buffer = ensureBuffer(key, false);
    const page = Array.from({ length: 50 }, (_, n) => benchMessage(key, n, (clock += 1000)));
    setWindow(buffer, page, {
      hasMoreBefore: true,
      hasMoreAfter: false,
      beforeCursor: page[0]?.createdAt ?? null,
      afterCursor: null,
    });
  }
  const payloads = Array.from({ length: events }, (_, i) => {
    const key = keys[i % conversations] as string;
    const message = benchMessage(key, i, (clock += 10));
    return { ...message, author: { displayName: 'Bench Author', username: 'bench' } };
  });
  inputs = { keys, storePayloads: parsedCopy(payloads), plainPayloads: parsedCopy(payloads) };
}

/**
 * The prepared arrivals through the router, one event per page-thread task as the gateway
 * delivers them, and the same arrivals through the plain baseline with the same hops, taking
 * turns batch by batch. `checked` false dispatches through `uncheckedRouter` instead.
 */
async function benchIngest(batch: number, checked = true): Promise<IngestFigures> {
  if (!inputs) throw new Error('benchPrepare first');
  const { keys, storePayloads, plainPayloads } = inputs;
  inputs = null;
  const router = checked ? eventRouter : uncheckedRouter;
  uncheckedRouter.setContext(eventRouter.getContext());
  const longTasks: PerformanceEntry[] = [];
  const observer = new PerformanceObserver((list) => longTasks.push(...list.getEntries()));
  observer.observe({ type: 'longtask' });
  const store = run(storePayloads, (payload: Message) => router.dispatch('MESSAGE_CREATE', payload));
  const plain = run(plainPayloads, plainIngest(keys));
  await inTurns(store, plain, batch);
  await nextTask();
  observer.disconnect();
  for (const key of keys) removeBuffer(key);
  // The long tasks that overlap one of the store's batches.
  const storeTasks = longTasks
    .filter((task) => store.spans.some(([from, to]) => task.startTime < to && task.startTime + task.duration > from))
    .map((task) => task.duration);
  return {
    batchEventMs: store.batches,
    plainBatchEventMs: plain.batches,
    longestEventMs: store.longestMs,
    slowEvents: store.slow,
    plainLongestEventMs: plain.longestMs,
    plainSlowEvents: plain.slow,
    longTasks: storeTasks.length,
    longestTaskMs: Math.max(0, ...storeTasks),
  };
}

const fillKeys: string[] = [];

function benchFill(conversations: number): void {
  let at = Date.parse('2026-02-01T00:00:00Z');
  for (let i = 0; i < conversations; i++) {
    const key = `bench-held-${i}`;
    fillKeys.push(key);
    const buffer = ensureBuffer(key, false);
    const all = Array.from({ length: 500 }, (_, n) => benchMessage(key, n, (at += 1000)));
    setWindow(buffer, all.slice(150, 350), {
      hasMoreBefore: true,
      hasMoreAfter: true,
      beforeCursor: all[150]?.createdAt ?? null,
      afterCursor: all[349]?.createdAt ?? null,
    });
    fillOlderSide(buffer, all.slice(0, 150), { hasMore: true, cursor: all[0]?.createdAt ?? null });
    fillNewerSide(buffer, all.slice(350), { hasMore: false, cursor: all[499]?.createdAt ?? null });
  }
}

/** The baseline: the same arrivals kept in plain capped arrays with an id set, no store. */
function plainIngest(keys: string[]): (payload: Message) => void {
  const lists = new Map(keys.map((key) => [key, { messages: [] as Message[], ids: new Set() }]));
  return (payload) => {
    const list = lists.get(payload.channelId);
    if (!list || list.ids.has(payload.id)) return;
    list.ids.add(payload.id);
    list.messages.push({ ...payload, senderName: payload.senderName ?? 'Unknown User' });
    if (list.messages.length > 200) list.ids.delete(list.messages.shift()?.id);
  };
}

// Its type, for the suites too: ./types.ts.
window.messagesProbe = {
  // The stores' dialog and toast texts need an active catalog.
  ready: Promise.all([activateEnglish(), initialize()]).then(() => undefined),
  login: (email, password) => login(email, password),
  userId: () => authState.user?.id ?? null,
  connected: () => socketService.connected(),
  async open(key, isDM) {
    setActiveChannel(key, isDM);
    await fetchInitialMessages(key, isDM);
    return view(key);
  },
  view,
  older: (key) => fetchOlderMessages(key),
  newer: (key) => fetchNewerMessages(key),
  jump: (key, messageId, isDM) => jumpToMessageFetch(key, messageId, isDM),
  send,
  result: (index) => settled.get(index) ?? null,
  benchPrepare,
  benchIngest,
  benchFill,
  benchClear: () => {
    for (const key of fillKeys.splice(0)) removeBuffer(key);
  },
};
