// The built web client in a test: storage seeded before it first loads, sessions, status gates.
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import type { BrowserContext, Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount, loginOverRest } from './auth';
import { control } from './platform';

/** An empty page on the app's origin, to set storage before the client first loads. */
export async function seedStorage(
  page: Page,
  baseURL: string,
  local: Record<string, string>,
  session: Record<string, string> = {},
): Promise<void> {
  await page.route(`${baseURL}/__seed`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>seed</title>' }),
  );
  await page.goto('/__seed');
  await page.evaluate(
    ([l, s]) => {
      for (const [k, v] of Object.entries(l)) localStorage.setItem(k, v);
      for (const [k, v] of Object.entries(s)) sessionStorage.setItem(k, v);
    },
    [local, session] as const,
  );
}

/** A signed-in session left in storage as a previous visit would leave it; answers the user's id. */
export async function seedStoredSession(page: Page, platform: PlatformServer, baseURL: string) {
  const account = await createAccount(platform);
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, {
    vornel_refresh_token: refreshToken,
    vornel_session_id: sessionId,
  });
  return account.id;
}

export function setGate(platform: PlatformServer, userId: string, type: string | null) {
  return control(platform, 'auth/gate', 'POST', { userId, type });
}

// The built client calls its built-in address; a test that sends that address's HTTP requests to
// its own server can run beside the suites that hold the port.
const BUILT_IN = 'http://127.0.0.1:8787';

/** Sends the built-in address's requests to the server `target` names at the time of each. */
export async function pointAt(context: BrowserContext, target: () => PlatformServer) {
  await context.route(`${BUILT_IN}/**`, async (route) => {
    const url = route.request().url().replace(BUILT_IN, target().url);
    const response = await route.fetch({ url, maxRedirects: 0 }).catch(() => null);
    // A server that is down, or restarting, is a failed connection to the page too. The page may
    // have gone meanwhile (a navigation, the test's end) and its request with it.
    const answered = response ? route.fulfill({ response }) : route.abort('connectionfailed');
    await answered.catch(() => undefined);
  });
  // A socket cannot be sent elsewhere; the gateway stays on its HTTP long-polling transport.
  await context.routeWebSocket(`${BUILT_IN.replace('http', 'ws')}/**`, (socket) => socket.close());
}

interface RelaySocket {
  readyState: number;
  send(data: string | Buffer): void;
  close(): void;
  on(event: 'open' | 'close' | 'error', listener: () => void): void;
  on(event: 'message', listener: (data: Buffer, isBinary: boolean) => void): void;
}

// The platform server's own WebSocket client, so the suites add no package of their own.
const RelayClient = createRequire(resolve(import.meta.dirname, '../../testserver/package.json'))('ws') as new (
  url: string,
) => RelaySocket;

/**
 * Like pointAt, and the gateway's sockets too: each is relayed to the server `target` names, so
 * a page that needs SESSION_READY runs beside the suites that hold the port.
 */
export async function pointGatewayAt(context: BrowserContext, target: () => PlatformServer) {
  await pointAt(context, target);
  await context.routeWebSocket(`${BUILT_IN.replace('http', 'ws')}/**`, (route) => {
    const upstream = new RelayClient(route.url().replace(BUILT_IN.replace('http', 'ws'), target().url.replace('http', 'ws')));
    const early: (string | Buffer)[] = [];
    upstream.on('open', () => early.splice(0).forEach((message) => upstream.send(message)));
    upstream.on('message', (data, isBinary) => route.send(isBinary ? data : data.toString()));
    upstream.on('close', () => void route.close());
    upstream.on('error', () => void route.close());
    route.onMessage((message) => (upstream.readyState === 1 ? upstream.send(message) : early.push(message)));
    route.onClose(() => upstream.close());
  });
}
