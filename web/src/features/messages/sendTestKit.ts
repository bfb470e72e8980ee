// Shared set-up of the send tests: a signed-in user, a ready conversation and REST requests that
// wait until the test answers, drops or lets them hang.
import { vi } from 'vitest';
import type { User } from '../../lib/records/types';
import { authState } from '../auth';
import { clearSession } from '../auth/storage';
import { tokenFor } from '../auth/testKit';
import { registerSession } from '../../lib/api/apiFetch';
import { getJWT, refreshAccessToken } from '../auth';
import { resetServerStore } from '../servers';
import { standInForCompose } from './storeTestKit';
import { resetQueue, watchOnlineState } from './sendQueue';
import { clearAllMessages, ensureBuffer, getBuffer, messageState } from './state';
import type { Message } from './types';
import { setWindow } from './window';

export const ME = 'u-me';
export const T0 = new Date('2026-03-01T10:00:00Z');

export interface Sent {
  path: string;
  body: Record<string, unknown>;
  answer(status: number, body?: unknown, headers?: Record<string, string>): void;
  /** The request itself fails, as when the connection is lost. */
  drop(): void;
}

export const sent: Sent[] = [];

function holdRequests(): void {
  vi.stubGlobal(
    'fetch',
    (url: string, init: RequestInit) =>
      new Promise<Response>((resolve, reject) => {
        init.signal?.addEventListener('abort', () => reject(init.signal?.reason), { once: true });
        sent.push({
          path: new URL(url).pathname,
          body: JSON.parse(String(init.body ?? '{}')) as Record<string, unknown>,
          answer: (status, body, headers = {}) =>
            resolve(
              new Response(body === undefined ? null : JSON.stringify(body), {
                status,
                headers: { 'Content-Type': 'application/json', ...headers },
              }),
            ),
          drop: () => reject(new TypeError('Failed to fetch')),
        });
      }),
  );
}

export function signIn(id = ME): void {
  authState.user = { id, $id: id, name: 'Ana', username: 'ana', avatarUrl: 'me.png' } as User;
  authState.jwt = tokenFor(3600);
}

/** A ready conversation holding the given messages. */
export function readyBuffer(key: string, messages: Message[] = [], isDM = false) {
  setWindow(ensureBuffer(key, isDM), messages, {
    hasMoreBefore: false,
    hasMoreAfter: false,
    beforeCursor: null,
    afterCursor: null,
  });
  return getBuffer(key);
}

export function message(id: string, minute: number, partial: Partial<Message> = {}): Message {
  return {
    id,
    channelId: 'c1',
    senderId: 'u-other',
    content: `text ${id}`,
    createdAt: new Date(T0.getTime() + minute * 60_000).toISOString(),
    ...partial,
  };
}

export const windowOf = (key: string) => getBuffer(key)?.messages ?? [];

export function windowAt(key: string, index: number): Message {
  const found = windowOf(key)[index];
  if (!found) throw new Error(`no message ${index} in ${key}`);
  return found;
}

export function request(index: number): Sent {
  const found = sent[index];
  if (!found) throw new Error(`no request ${index}: ${sent.length} sent`);
  return found;
}

export async function settle(): Promise<void> {
  for (let i = 0; i < 30; i += 1) await Promise.resolve();
}

/** Moves the fake clock and lets every promise that it released run. */
export async function advance(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  await settle();
}

export function setOnline(online: boolean): void {
  window.dispatchEvent(new Event(online ? 'online' : 'offline'));
}

let watching = false;

export function setUp(): void {
  standInForCompose();
  registerSession({ getJWT, refreshAccessToken });
  if (!watching) {
    watching = true;
    watchOnlineState();
  }
  vi.useFakeTimers({ now: T0 });
  sent.length = 0;
  resetQueue();
  clearAllMessages();
  resetServerStore();
  signIn();
  holdRequests();
  readyBuffer('c1');
  messageState.activeChannelId = 'c1';
}

export function tearDown(): void {
  setOnline(true);
  resetQueue();
  clearAllMessages();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  authState.user = null;
  authState.jwt = null;
  clearSession();
}
