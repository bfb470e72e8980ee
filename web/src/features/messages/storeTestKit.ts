// Shared set-up of the store tests: a signed-in user and a fake history server over one
// conversation that answers the REST history queries as the platform does.
import { afterEach, beforeEach, vi } from 'vitest';
import { registerSession } from '../../lib/api/apiFetch';
import type { User } from '../../lib/records/types';
import { authState } from '../auth';
import { resetServerStore } from '../servers';
import { setSilentPorts } from '../servers/testing/portsTestKit';
import { registerUserScopedReset } from '../../lib/userScope';
import { messagePorts, type MessagePorts } from './ports';
import { resetMessages } from './provides';
import { clearAllMessages, ensureBuffer } from './state';
import type { Message } from './types';
import { setWindow } from './window';

export const ME = 'u-me';
export const PEER = 'u-peer';
const T0 = Date.parse('2026-03-01T10:00:00.000Z');

export const at = (second: number) => new Date(T0 + second * 1000).toISOString();

export function msg(n: number, partial: Partial<Message> = {}): Message {
  return {
    id: `m${n}`,
    channelId: 'c1',
    senderId: PEER,
    senderName: 'Peer',
    content: `message ${n}`,
    createdAt: at(n),
    ...partial,
  };
}

/** Small seeded generator (mulberry32), so a failing sequence can be replayed from its seed. */
export function prng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export interface Request {
  path: string;
  query: URLSearchParams;
  body: Record<string, unknown>;
  keepalive: boolean;
  cache: RequestCache | undefined;
}

export interface FakeServer {
  /** The conversation, ascending; tests append to it and delete from it. */
  conversation: Message[];
  requests: Request[];
  /** When set, requests wait until release(), which also clears it. */
  hold: boolean;
  release(): void;
  /** When set, every request fails with this status. */
  failWith: number | null;
}

const time = (m: Message) => Date.parse(m.createdAt);

function page(conversation: Message[], query: URLSearchParams) {
  const limit = Number(query.get('limit') ?? 50);
  const edges = (list: Message[]) => ({
    before_ts: list[0]?.createdAt ?? null,
    after_ts: list.at(-1)?.createdAt ?? null,
  });
  const before = query.get('before');
  const after = query.get('after');
  const around = query.get('around');
  if (before !== null) {
    const older = conversation.filter((m) => time(m) < Date.parse(before));
    const list = older.slice(Math.max(0, older.length - limit));
    const more = older.length > limit;
    return { messages: list, hasMore: more, hasMoreBefore: more, hasMoreAfter: true, ...edges(list) };
  }
  if (after !== null) {
    const newer = conversation.filter((m) => time(m) > Date.parse(after));
    const list = newer.slice(0, limit);
    const more = newer.length > limit;
    return { messages: list, hasMore: more, hasMoreBefore: true, hasMoreAfter: more, ...edges(list) };
  }
  if (around !== null) {
    const index = conversation.findIndex((m) => m.id === around);
    const start = Math.max(0, index - Math.floor(limit / 2));
    const end = Math.min(conversation.length, index + Math.floor(limit / 2) + 1);
    const list = index < 0 ? [] : conversation.slice(start, end);
    return {
      messages: list,
      hasMore: start > 0,
      hasMoreBefore: start > 0,
      hasMoreAfter: end < conversation.length,
      ...edges(list),
    };
  }
  const list = conversation.slice(Math.max(0, conversation.length - limit));
  const more = conversation.length > limit;
  return { messages: list, hasMore: more, hasMoreBefore: more, hasMoreAfter: false, ...edges(list) };
}

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

/** Stubs fetch with a history server over the conversation; other requests answer {success}. */
export function fakeServer(conversation: Message[] = []): FakeServer {
  let waiting: (() => void)[] = [];
  const server: FakeServer = {
    conversation,
    requests: [],
    hold: false,
    failWith: null,
    release: () => {
      server.hold = false;
      const run = waiting;
      waiting = [];
      for (const go of run) go();
    },
  };
  vi.stubGlobal('fetch', (url: string, init: RequestInit = {}) => {
    const parsed = new URL(url);
    server.requests.push({
      path: parsed.pathname,
      query: parsed.searchParams,
      body: init.body ? (JSON.parse(String(init.body)) as Record<string, unknown>) : {},
      keepalive: init.keepalive === true,
      cache: init.cache,
    });
    const answer = () => {
      if (server.failWith !== null) return json(server.failWith, { message: 'Server says no' });
      const history = /^\/api\/(messages|dm)\/[^/]+$/.test(parsed.pathname);
      if (history) return json(200, page(server.conversation, parsed.searchParams));
      const userId = parsed.searchParams.get('userId');
      if (parsed.pathname === '/get_profile' && userId) {
        return json(200, { user: { id: userId, name: `Name of ${userId}`, username: userId, avatarUrl: `${userId}.png` } });
      }
      return json(200, { success: true });
    };
    if (!server.hold) return Promise.resolve(answer());
    return new Promise<Response>((resolve) => waiting.push(() => resolve(answer())));
  });
  return server;
}

/** The message ports with every later store silent; `over` replaces some. */
export function silentMessagePorts(over: Partial<MessagePorts> = {}): MessagePorts {
  const nothing = () => undefined;
  return {
    conversations: { updateConversationLastMessage: nothing },
    pins: { togglePin: nothing },
    saved: { isSaved: () => false, save: nothing, unsave: nothing },
    forwarding: { openForward: nothing },
    reports: { openReport: nothing },
    profiles: { showProfileCard: nothing, showProfileByName: nothing },
    ...over,
  };
}

/** What compose() joins for these tests: silent later stores and the user-scoped reset. */
export function standInForCompose(): void {
  setSilentPorts();
  messagePorts.set(silentMessagePorts());
  registerUserScopedReset('messages', resetMessages);
}

export function resetStore(): void {
  standInForCompose();
  clearAllMessages();
  resetServerStore();
  authState.user = { id: ME, $id: ME, name: 'Me', username: 'me' } as User;
  authState.jwt = 'token';
  authState.userCache = {};
  authState.userCacheExpiry = {};
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
}

export function tearDownStore(): void {
  vi.unstubAllGlobals();
  clearAllMessages();
  authState.user = null;
  authState.jwt = null;
  registerSession(null);
}

/** Each test of the file starts from a fresh store on fake timers, with the store's logging quiet. */
export function useStoreFixture(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    for (const level of ['log', 'warn', 'error'] as const) {
      vi.spyOn(console, level).mockImplementation(() => {});
    }
    resetStore();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    tearDownStore();
  });
}

/** A ready buffer whose window holds the messages (no request). */
export function readyWindow(key: string, messages: Message[], isDM = false, hasMoreBefore = false) {
  const buffer = ensureBuffer(key, isDM);
  setWindow(buffer, messages, {
    hasMoreBefore,
    hasMoreAfter: false,
    beforeCursor: null,
    afterCursor: null,
  });
  return buffer;
}

/** Lets the promise chains of answered requests run to the end. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 30; i += 1) await Promise.resolve();
}
