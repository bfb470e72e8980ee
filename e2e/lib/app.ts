// The built web client in a test: storage seeded before it first loads, sessions, status gates.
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

// The built client calls its built-in address; this sends that address's HTTP requests to the
// given server, so a suite can run beside the suites that hold the port.
const BUILT_IN = 'http://127.0.0.1:8787';

export async function pointAt(context: BrowserContext, platform: PlatformServer): Promise<void> {
  await context.route(`${BUILT_IN}/**`, async (route) => {
    const url = route.request().url().replace(BUILT_IN, platform.url);
    const response = await route.fetch({ url, maxRedirects: 0 });
    await route.fulfill({ response });
  });
  // A socket cannot be sent elsewhere; the gateway stays on its HTTP long-polling transport.
  await context.routeWebSocket(`${BUILT_IN.replace('http', 'ws')}/**`, (socket) => socket.close());
}
