import type { Page } from '@playwright/test';
import { seedStorage, seedStoredSession, setGate } from '../lib/app';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import {
  clearFailures,
  dropSockets,
  gatewayConnections,
  gatewayReceived,
  injectEvent,
  scriptFailure,
  type GatewayMessage,
} from '../lib/platform';
import type { PlatformServer } from '../../testserver/src/server';

// How long the client waits offline before its reconnect overlay replaces the banner.
const OVERLAY_AFTER_MS = 5_000;

const pathOf = (url: string) => {
  const parsed = new URL(url);
  return parsed.pathname + parsed.search;
};

// The built client calls its built-in address; the tests of this file run one after another in
// one worker, so one server holds the port.
test.use({ platformPort: 8787 });

test('a fresh profile lands on /login, keeping the title', async ({ page }) => {
  await page.goto('/some/deep/link');
  await expect.poll(() => pathOf(page.url())).toBe('/login');
  await expect(page).toHaveTitle('Vornel');
  await expect(page.locator('.splash')).toHaveCount(0);
});

test('a stored session lands on /dashboard; /login without return_to and /register go there too', async ({
  page,
  platform,
  baseURL,
}) => {
  await seedStoredSession(page, platform, baseURL!);
  await page.goto('/');
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
  for (const path of ['/login', '/register']) {
    await page.goto(path);
    await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
  }
  await page.goto('/login?return_to=%2Foauth2%2Fauthorize');
  // The form drawn means the route has decided: a redirect would have left before it.
  await expect(page.getByRole('button', { name: 'Sign in', exact: true })).toBeVisible();
  expect(pathOf(page.url())).toBe('/login?return_to=%2Foauth2%2Fauthorize');
});

for (const gate of ['pending_verification', 'account_disabled', 'onboarding_incomplete']) {
  test(`a status answer of 403 ${gate} shows only its gate`, async ({ page, platform, baseURL }) => {
    const userId = await seedStoredSession(page, platform, baseURL!);
    await setGate(platform, userId, gate);
    await page.goto('/servers/a/channels/b');
    await expect(page.locator('.gate')).toHaveAttribute('data-gate', gate);
    // The gate stands in place of the routes: no redirect ran.
    expect(pathOf(page.url())).toBe('/servers/a/channels/b');
  });
}

test('a failing status check (500) does not gate', async ({ page, platform, baseURL }) => {
  await seedStoredSession(page, platform, baseURL!);
  await scriptFailure(platform, { path: '/api/auth/status', status: 500, times: 10 });
  await page.goto('/nowhere');
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
  await expect(page.locator('.gate')).toHaveCount(0);
  // The server is the worker's: later tests must not meet the failures left over.
  await clearFailures(platform);
});

test('the start-up purge drops stale caches and keeps the rest', async ({ page, baseURL }) => {
  const kept = ['brenic-theme', 'vornel-server-tabs', 'collapsed-categories-s1', 'theme', 'vornel-trusted-domains'];
  const dropped = [
    'brenic_unread_counts_u1',
    'brenic_dm_unread_counts_u1',
    'servers-fetch-attempted',
    'channel-categories-s1',
    'bulk-data',
    'server-list',
    'channel-list',
    'zustand-store',
    'brenic-message-cache',
  ];
  await seedStorage(
    page,
    baseURL!,
    Object.fromEntries([...kept, ...dropped].map((key) => [key, '1'])),
    { currentChannelId: 'c1', 'vornel:chunk-reload-attempted': '1' },
  );
  await page.goto('/');
  await expect.poll(() => pathOf(page.url())).toBe('/login');
  const left = await page.evaluate(() => ({
    local: Object.keys(localStorage),
    session: Object.keys(sessionStorage),
  }));
  expect(left.local.filter((k) => [...kept, ...dropped].includes(k)).sort()).toEqual([...kept].sort());
  expect(left.session.sort()).toEqual(['brenic-session-tracker', 'vornel:chunk-reload-attempted']);
});

test('signed in, /server/… is the old spelling of /servers/… and keeps the query', async ({
  page,
  platform,
  baseURL,
}) => {
  await seedStoredSession(page, platform, baseURL!);
  // The server page sends a server the user is not in on to /dashboard, so the addresses the page
  // went through are what shows the redirect.
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __paths: string[] }).__paths = seen;
    for (const name of ['pushState', 'replaceState'] as const) {
      const original = history[name].bind(history);
      history[name] = (data, unused, url) => {
        if (url !== undefined && url !== null) seen.push(new URL(String(url), location.href).href);
        original(data, unused, url);
      };
    }
  });
  await page.goto('/server/a/channels/b?x=1');
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __paths: string[] }).__paths))
    .toContainEqual(expect.stringMatching(/\/servers\/a\/channels\/b\?x=1$/));
});

test('signed out, a server link goes to the public preview site', async ({ page }) => {
  let previewed = '';
  await page.route('http://127.0.0.1:8787/preview/**', (route) => {
    previewed = route.request().url();
    return route.fulfill({ contentType: 'text/html', body: '<title>preview</title>' });
  });
  await page.goto('/servers/abc/channels/def');
  await expect.poll(() => previewed).toBe('http://127.0.0.1:8787/preview/server/abc');
});

test('offline, the banner shows at once and the reconnect overlay after 5 s in its place', async ({
  page,
  context,
  platform,
  baseURL,
}) => {
  const userId = await seedStoredSession(page, platform, baseURL!);
  await page.goto('/dashboard');
  // The start over first: a page chunk still loading when the network goes is a failed load, which
  // the client answers with its error view, not with these notices.
  await expect(page.getByRole('heading', { name: 'Dashboard' })).toBeVisible();
  await expect(page.getByTestId('no-conversations')).toBeVisible();
  // Connected first: the banner is not there while both hold.
  await settledGateway(platform, userId);
  await expect(page.locator('.offline-banner')).toHaveCount(0);

  // Taken before the switch, so the page's own timer cannot have started earlier.
  const wentOffline = Date.now();
  await context.setOffline(true);
  await expect(page.locator('.offline-banner')).toHaveText(/No internet connection/);
  await expect(page.locator('.reconnect-overlay')).toHaveCount(0);
  await expect(page.locator('.reconnect-overlay')).toContainText("We'll reconnect automatically when you're back online", {
    timeout: 15_000,
  });
  expect(Date.now() - wentOffline).toBeGreaterThanOrEqual(OVERLAY_AFTER_MS);
  await expect(page.locator('.offline-banner')).toHaveCount(0);

  await context.setOffline(false);
  await expect(page.locator('.reconnect-overlay, .offline-banner')).toHaveCount(0, { timeout: 15_000 });
});

/**
 * Every text the offline banner or the reconnect overlay shows in this page, on any load of it:
 * a watcher installed before each load reports each one the moment it is put in.
 */
async function watchConnectionNotices(page: Page): Promise<string[]> {
  const seen: string[] = [];
  await page.exposeFunction('__connectionNotice', (text: string) => seen.push(text));
  await page.addInitScript(() => {
    const report = (window as unknown as { __connectionNotice: (text: string) => void })
      .__connectionNotice;
    const shown = new WeakSet<Element>();
    new MutationObserver(() => {
      for (const notice of document.querySelectorAll('.offline-banner, .reconnect-overlay')) {
        if (shown.has(notice)) continue;
        shown.add(notice);
        report(notice.textContent ?? '');
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  return seen;
}

/**
 * Waits until the user holds one gateway connection, other than `previous`, that has beaten twice:
 * once when it authenticated and once for the refresh a second after the start, so the start is
 * over. Answers its socket id.
 */
async function settledGateway(platform: PlatformServer, userId: string, previous?: string) {
  let socketId = '';
  await expect
    .poll(async () => {
      const connections = await gatewayConnections(platform, userId);
      if (connections.length !== 1 || connections[0]!.socketId === previous) return 0;
      socketId = connections[0]!.socketId;
      const messages = (await gatewayReceived(platform, userId)) as (GatewayMessage & {
        socketId?: string;
      })[];
      return messages.filter((m) => m.socketId === socketId && m.event === 'heartbeat').length;
    })
    .toBeGreaterThanOrEqual(2);
  return socketId;
}

test('signing in, reloading and finishing onboarding never show the reconnect bar', async ({
  page,
  platform,
}) => {
  const seen = await watchConnectionNotices(page);
  const account = await createAccount(platform);
  await setGate(platform, account.id, 'onboarding_incomplete');

  await page.goto('/login');
  await page.getByLabel('Email').fill(account.email);
  await page.locator('input[name="password"]').fill(account.password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await expect(page.getByText('Login successful!')).toBeVisible();
  await expect(page.getByText('STEP 01 / 02')).toBeVisible({ timeout: 15_000 });
  const first = await settledGateway(platform, account.id);

  await page.reload();
  await expect(page.getByText('STEP 01 / 02')).toBeVisible();
  const second = await settledGateway(platform, account.id, first);

  await page.getByRole('button', { name: 'Skip for now' }).click();
  const reloaded = page.waitForEvent('load');
  await page.getByRole('button', { name: 'Step inside' }).click();
  await reloaded;
  await settledGateway(platform, account.id, second);
  await expect(page.locator('.gate')).toHaveCount(0);
  expect(pathOf(page.url())).toBe('/dashboard');

  expect(seen).toEqual([]);
});

test('a connection dropped by the server shows the reconnect bar, which clears on its own', async ({
  page,
  platform,
  baseURL,
}) => {
  const seen = await watchConnectionNotices(page);
  const userId = await seedStoredSession(page, platform, baseURL!);
  await page.goto('/dashboard');
  await settledGateway(platform, userId);
  expect(seen).toEqual([]);

  expect((await dropSockets(platform, userId)).dropped).toBe(1);
  await expect.poll(() => seen).toEqual([expect.stringContaining('Reconnecting to Vornel...')]);
  await expect(page.locator('.offline-banner, .reconnect-overlay')).toHaveCount(0);
  await expect.poll(async () => (await gatewayConnections(platform, userId)).length).toBe(1);
});

test('a missing chunk reloads the page once, then shows the error view', async ({ page }) => {
  await page.route('**/assets/Login-*.js', (route) => route.abort());
  let loads = 0;
  page.on('load', () => (loads += 1));
  await page.goto('/login');
  await expect(page.getByRole('heading', { name: 'Something went wrong' })).toBeVisible();
  await page.waitForTimeout(1000);
  expect(loads).toBe(2);
  expect(await page.evaluate(() => sessionStorage.getItem('vornel:chunk-reload-attempted'))).toMatch(/^\d+$/);
});

test('app update events: started shows the overlay, stopped clears it, a newer completed version reloads', async ({
  page,
  platform,
  baseURL,
}) => {
  const userId = await seedStoredSession(page, platform, baseURL!);
  await page.goto('/dashboard');
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
  await expect.poll(async () => (await gatewayConnections(platform, userId)).length).toBe(1);
  const overlay = page.getByRole('alert', { name: 'Vornel is updating' });

  await injectEvent(platform, userId, 'app:update_started', { message: 'Shipping a fix' });
  await expect(overlay).toContainText('Updating Vornel');
  await expect(overlay).toContainText('Shipping a fix');
  await injectEvent(platform, userId, 'app:update_stopped', {});
  await expect(overlay).toHaveCount(0);

  await injectEvent(platform, userId, 'app:update_completed', { latestVersion: '1.7.0' });
  await injectEvent(platform, userId, 'app:update_started', { platform: 'desktop' });
  await page.waitForTimeout(500);
  await expect(overlay).toHaveCount(0);

  const reloaded = page.waitForEvent('load');
  await injectEvent(platform, userId, 'app:update_completed', { latestVersion: '1.8.0' });
  await reloaded;
});
