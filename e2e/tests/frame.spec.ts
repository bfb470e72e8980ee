// The frame around signed-in pages: the rail, the home sidebar, the drawer, drag data, panel
// widths and the phone layout, in Chromium against the local platform server.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { pointGatewayAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';

test.beforeEach(async ({ context, platform }) => pointGatewayAt(context, () => platform));

interface SignedIn {
  id: string;
  accessToken: string;
}

/** A new account with its session stored, as a returning visit leaves it. */
async function signedIn(page: Page, platform: PlatformServer, baseURL: string): Promise<SignedIn> {
  const account = await createAccount(platform);
  const { refreshToken, sessionId, accessToken } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, { vornel_refresh_token: refreshToken, vornel_session_id: sessionId });
  return { id: account.id, accessToken };
}

/** A server made through the platform's public REST API with the user's own token. */
async function createServerAs(platform: PlatformServer, user: SignedIn, name: string): Promise<string> {
  const response = await fetch(`${platform.url}/create_server`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${user.accessToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name }),
  });
  const body = (await response.json()) as { server_id?: string };
  if (!body.server_id) throw new Error(`create_server answered ${response.status}`);
  return body.server_id;
}

const railNames = (page: Page) =>
  page.getByTestId('rail-servers').locator('[data-server-id] button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')));

test("a new user's frame: the rail, the home sidebar and empty states, never a blank window", async ({ page, platform, baseURL }) => {
  await signedIn(page, platform, baseURL!);
  await page.goto('/dashboard');
  await expect(page.getByRole('navigation', { name: 'Servers' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Add a Server' })).toBeVisible();
  await expect(page.getByTestId('no-conversations')).toHaveText('No conversations yet');
  await expect(page.getByRole('heading', { name: 'Dashboard' })).toBeVisible();
  await expect(page.getByTestId('rail-servers').locator('[data-server-id]')).toHaveCount(0);
  await page.getByRole('button', { name: 'Saved Messages' }).click();
  await expect(page).toHaveURL(/\/saved-messages$/);
  await expect(page.getByRole('heading', { name: 'Saved Messages' })).toBeVisible();
});

/** Five servers made before the page loads, in creation order. */
async function fiveServers(platform: PlatformServer, user: SignedIn): Promise<string[]> {
  const names = ['One', 'Two', 'Three', 'Four', 'Five'];
  for (const name of names) await createServerAs(platform, user, name);
  return names;
}

test('five servers show four and the drawer; a sixth arrives at the front with the five after it', async ({ page, platform, baseURL }) => {
  const user = await signedIn(page, platform, baseURL!);
  await fiveServers(platform, user);
  await page.goto('/dashboard');
  await expect.poll(() => railNames(page)).toEqual(['One', 'Two', 'Three', 'Four']);
  const drawer = page.getByTestId('rail-drawer');
  await expect(drawer).toHaveAttribute('title', '1 more servers');
  await drawer.click();
  const popup = page.getByRole('dialog', { name: 'More Servers (1)' });
  await expect(popup.getByText('Five')).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(popup).toBeHidden();

  await createServerAs(platform, user, 'Six');
  await expect.poll(() => railNames(page)).toEqual(['Six', 'One', 'Two', 'Three', 'Four', 'Five']);
  await expect(drawer).toHaveAttribute('title', 'Drag servers here to hide');
});

test('a server dragged to the front of the rail stays there after a reload', async ({ page, platform, baseURL }) => {
  const user = await signedIn(page, platform, baseURL!);
  await fiveServers(platform, user);
  await page.goto('/dashboard');
  await expect.poll(() => railNames(page)).toEqual(['One', 'Two', 'Three', 'Four']);
  await page.getByRole('button', { name: 'Three', exact: true }).dragTo(page.locator('[data-gap="0"]'));
  await expect.poll(() => railNames(page)).toEqual(['Three', 'One', 'Two', 'Four']);

  await page.reload();
  await expect.poll(() => railNames(page)).toEqual(['Three', 'One', 'Two', 'Four']);
  // A drawer server dragged onto the rail joins it where it is dropped.
  await page.getByTestId('rail-drawer').click();
  await page.locator('.drawer-row', { hasText: 'Five' }).dragTo(page.locator('[data-gap="1"]'));
  await expect.poll(() => railNames(page)).toEqual(['Three', 'Five', 'One', 'Two', 'Four']);
});

test('the home sidebar keeps the width it was dragged to', async ({ page, platform, baseURL }) => {
  await signedIn(page, platform, baseURL!);
  await page.goto('/dashboard');
  const sidebar = page.getByTestId('home-sidebar');
  await expect.poll(async () => (await sidebar.boundingBox())?.width).toBe(288);
  const handle = sidebar.getByRole('separator', { name: 'Resize panel' });
  const box = (await handle.boundingBox())!;
  await page.mouse.move(box.x + 2, box.y + 200);
  await page.mouse.down();
  await page.mouse.move(box.x + 40, box.y + 200, { steps: 4 });
  await page.mouse.move(box.x + 62, box.y + 200, { steps: 4 });
  await page.mouse.up();
  await expect.poll(async () => (await sidebar.boundingBox())?.width).toBe(348);
  await page.reload();
  await expect.poll(async () => (await sidebar.boundingBox())?.width).toBe(348);
  // A double click puts it back.
  await handle.dblclick();
  await expect.poll(async () => (await sidebar.boundingBox())?.width).toBe(288);
});

test('a 390 px wide window shows the bottom navigation and no sidebar handle', async ({ page, platform, baseURL }) => {
  await page.setViewportSize({ width: 390, height: 844 });
  await signedIn(page, platform, baseURL!);
  await page.goto('/dashboard');
  const nav = page.getByTestId('mobile-nav');
  await expect(nav).toBeVisible();
  await expect.poll(async () => (await nav.boundingBox())?.height).toBe(56);
  await expect(nav.getByRole('link', { name: 'Chats' })).toHaveAttribute('aria-current', 'page');
  await expect(page.getByRole('separator', { name: 'Resize panel' })).toHaveCount(0);
  await nav.getByRole('link', { name: 'Settings' }).click();
  await expect(page).toHaveURL(/\/settings$/);
  await expect(page.getByRole('navigation', { name: 'Settings' })).toBeVisible();
  await expect(nav).toBeHidden();
});

/** Drops a DataTransfer holding only `entries` onto the shell's tab bar. */
function dropOnTabBar(page: Page, entries: Record<string, string>) {
  return page.getByTestId('tab-bar').evaluate((bar, data) => {
    const transfer = new DataTransfer();
    for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
    for (const type of ['dragenter', 'dragover', 'drop']) {
      bar.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, entries);
}

const tabTargets = (page: Page) =>
  page.getByTestId('tab-bar').locator('[data-tab-target]').evaluateAll((tabs) => tabs.map((tab) => tab.getAttribute('data-tab-target')));

test.describe('the tab bar behind the fake bridge', () => {
  test.beforeEach(async ({ page }) => page.addInitScript(installFakeBridge, {}));

  test('a "vornel-dm:" text drop opens that DM in a pinned tab; hostile drops are ignored', async ({ page, platform, baseURL }) => {
    const user = await signedIn(page, platform, baseURL!);
    const friend = await createAccount(platform);
    await page.goto('/dashboard');
    await expect(page.getByTestId('tab-bar')).toBeVisible();

    const hostileDrops: Record<string, string>[] = [
      { 'text/plain': 'vornel-dm:../../settings' },
      { 'text/plain': 'vornel-server:<img src=x onerror=alert(1)>' },
      { 'application/x-vornel-dm': '{"userId":"a/b"}' },
      { 'application/x-vornel-server': '{"serverId":"javascript:alert(1)"}' },
      { 'text/plain': 'https://example.test/dm/abc' },
    ];
    for (const hostile of hostileDrops) {
      await dropOnTabBar(page, hostile);
    }
    await expect(page).toHaveURL(/\/dashboard$/);
    expect(await tabTargets(page)).toEqual([]);

    await dropOnTabBar(page, { 'text/plain': `vornel-dm:${friend.id}` });
    await expect(page).toHaveURL(new RegExp(`/dm/${friend.id}$`));
    await expect(page.getByRole('region', { name: 'Message history' })).toHaveCount(1);
    expect(await tabTargets(page)).toEqual([friend.id]);

    // A server dropped by its typed data opens in a tab too; closing it goes back to the DM's.
    const serverId = await createServerAs(platform, user, 'Dropped');
    await expect(page.getByRole('button', { name: 'Dropped', exact: true })).toBeVisible();
    await dropOnTabBar(page, { 'application/x-vornel-server': JSON.stringify({ serverId }) });
    await expect(page).toHaveURL(new RegExp(`/servers/${serverId}/channels/[0-9a-f]{24}$`));
    const activeTab = page.locator('.tab.is-active');
    await expect(activeTab).toHaveAttribute('title', 'Dropped');
    await activeTab.getByRole('button', { name: 'Close tab' }).click();
    await expect(page).toHaveURL(new RegExp(`/dm/${friend.id}$`));
  });

  test('the tabs sit in the title bar: a press on a tab selects it, a held press moved on the space beside them drags the window', async ({ page, platform, baseURL }) => {
    const user = await signedIn(page, platform, baseURL!);
    const serverId = await createServerAs(platform, user, 'Pressed');
    await page.goto(`/servers/${serverId}`);
    await expect.poll(() => tabTargets(page)).toEqual([serverId]);
    const bar = page.getByTestId('title-bar');
    await expect(bar.getByTestId('tab-bar')).toBeVisible();
    await expect(bar.getByRole('navigation', { name: 'Server tabs' })).toBeVisible();
    const drags = () =>
      page.evaluate(() => window.__FAKE_BRIDGE__!.calls.filter((call) => call.cmd === 'plugin:window|start_dragging').length);
    await page.goto('/dashboard');
    await bar.locator('.tab').getByRole('button', { name: 'Pressed' }).click();
    // The server page then goes on to the server's default channel.
    await expect(page).toHaveURL(new RegExp(`/servers/${serverId}(/channels/[0-9a-f]{24})?$`));
    expect(await drags()).toBe(0);
    const fill = (await bar.locator('.titlebar-fill').boundingBox())!;
    await page.mouse.move(fill.x + fill.width / 2, fill.y + fill.height / 2);
    await page.mouse.down();
    await page.mouse.move(fill.x + fill.width / 2 + 30, fill.y + fill.height / 2, { steps: 3 });
    await page.mouse.up();
    await expect.poll(drags).toBe(1);
  });

  test('the tabs survive a reload', async ({ page, platform, baseURL }) => {
    const user = await signedIn(page, platform, baseURL!);
    const serverId = await createServerAs(platform, user, 'Kept');
    await page.goto(`/servers/${serverId}`);
    await expect.poll(() => tabTargets(page)).toEqual([serverId]);
    await page.reload();
    await expect.poll(() => tabTargets(page)).toEqual([serverId]);
    await page.evaluate(() => localStorage.getItem('vornel-server-tabs')).then((stored) => expect(JSON.parse(stored!).version).toBe(2));
  });
});
