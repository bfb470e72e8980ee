// Test fixtures of the authentication session: signed tokens, a scripted REST API and an
// in-memory broadcast channel shared by the "tabs" of one test.
import { vi } from 'vitest';
import type { SessionServices as SessionServicesType } from './sessionServices';

export function makeToken(claims: unknown): string {
  const part = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');
  return `${part({ alg: 'HS256', typ: 'JWT' })}.${part(claims)}.c2ln`;
}

/** A token for the user "u1" that expires `seconds` from now (fake time included). */
export function tokenFor(seconds: number, claims: Record<string, unknown> = {}): string {
  return makeToken({
    uid: 'u1',
    username: 'ana',
    email: 'ana@example.test',
    exp: Math.floor(Date.now() / 1000) + seconds,
    ...claims,
  });
}

export interface SentRequest {
  method: string;
  path: string;
  query: string;
  body: Record<string, unknown> | null;
  authorization: string | null;
  at: number;
}

export type Answer = Response | Error | Promise<Response | Error>;
type Handler = (request: SentRequest) => Answer;

export function json(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

export function refreshed(access: string, refresh: string, sessionId = 's1'): Response {
  return json(200, { success: true, accessToken: access, refreshToken: refresh, sessionId });
}

/** Stubs fetch; each path answers from its queue (or its handler). Returns what was sent. */
export function scriptApi(routes: Record<string, Answer[] | Handler>): SentRequest[] {
  const sent: SentRequest[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const parsed = new URL(url);
      const headers = new Headers(init.headers);
      const request: SentRequest = {
        method: init.method ?? 'GET',
        path: parsed.pathname,
        query: parsed.search,
        body:
          typeof init.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : null,
        authorization: headers.get('Authorization'),
        at: Date.now(),
      };
      sent.push(request);
      const route = routes[parsed.pathname];
      const answer = typeof route === 'function' ? route(request) : route?.shift();
      if (!answer) throw new Error(`no scripted answer for ${parsed.pathname}`);
      const settled = await answer;
      if (settled instanceof Error) throw settled;
      return settled;
    }),
  );
  return sent;
}

/** BroadcastChannel within one test: delivers to every other instance of the same name. */
export class MemoryChannel {
  static readonly open = new Set<MemoryChannel>();
  onmessage: ((event: MessageEvent) => void) | null = null;
  readonly received: unknown[] = [];

  constructor(readonly name: string) {
    MemoryChannel.open.add(this);
  }

  postMessage(data: unknown): void {
    const copy = structuredClone(data);
    for (const other of MemoryChannel.open) {
      if (other !== this && other.name === this.name) {
        queueMicrotask(() => {
          other.received.push(copy);
          other.onmessage?.(new MessageEvent('message', { data: copy }));
        });
      }
    }
  }

  close(): void {
    MemoryChannel.open.delete(this);
  }
}

/** A fresh copy of the auth feature (module state included) wired to a memory channel. */
export async function loadAuth() {
  vi.resetModules();
  MemoryChannel.open.clear();
  vi.stubGlobal('BroadcastChannel', MemoryChannel);
  const auth = await import('./index');
  const services = await import('./sessionServices');
  const userScope = await import('../../lib/userScope');
  const api = await import('../../lib/api/apiFetch');
  // What compose() joins for this feature.
  auth.followOtherTabs();
  api.registerSession({ getJWT: auth.getJWT, refreshAccessToken: auth.refreshAccessToken });
  userScope.registerUserScopedReset('authProfiles', auth.resetAuthProfiles);
  const nothing = () => undefined;
  const setServices = (parts: Partial<SessionServicesType> = {}) =>
    services.sessionServicesPort.set({
      connectGateway: nothing,
      disconnectGateway: nothing,
      initializeVoiceState: nothing,
      initializeSocket: nothing,
      loadPreferences: nothing,
      ...parts,
    });
  setServices();
  const peer = new MemoryChannel('vornel-auth');
  return { auth, services, setServices, userScope, peer };
}

/** Lets pending promises and the memory channel run without moving the fake clock. */
export async function flush(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}
