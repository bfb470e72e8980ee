// Game activity and idle status between two browsers against the local platform server: the
// signed-in user's page runs behind the fake bridge, whose `get_running_games` stands in for the
// shell's process scan; a friend in a second browser sees it on the direct-messages profile panel.
import type { Browser, Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { pointGatewayAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { gatewayConnections, received, restAs } from '../lib/platform';

type Account = Awaited<ReturnType<typeof createAccount>>;

const HASH = '0123456789abcdef0123456789abcdef';
const GAME = { name: 'Alpha Quest', exe_name: 'alphaquest', id: '424242', icon: HASH };

test.beforeEach(async ({ context, platform }) => pointGatewayAt(context, () => platform));

async function signIn(page: Page, platform: PlatformServer, baseURL: string, account: Account): Promise<void> {
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, { vornel_refresh_token: refreshToken, vornel_session_id: sessionId });
}

async function friends(platform: PlatformServer): Promise<[Account, Account]> {
  const ana = await createAccount(platform, { name: 'Ana Player' });
  const ben = await createAccount(platform, { name: 'Ben Watcher' });
  await restAs(platform, ana.id, '/friends/add', { friendId: ben.id });
  await restAs(platform, ben.id, '/friends/requests/accept', { senderId: ana.id });
  return [ana, ben];
}

/** Ben's view of Ana: the profile panel of their conversation, in a browser of its own. */
async function watcher(browser: Browser, platform: PlatformServer, baseURL: string, ben: Account, ana: Account) {
  const context = await browser.newContext({ baseURL });
  await pointGatewayAt(context, () => platform);
  const page = await context.newPage();
  await signIn(page, platform, baseURL, ben);
  await page.goto(`/dm/${ana.id}`);
  await expect(page.locator('.dm-panel')).toContainText('Ana Player');
  // Connected before Ana's client starts, so what Ana does reaches Ben live.
  await expect.poll(async () => (await gatewayConnections(platform, ben.id)).some((c) => c.sessionId !== null)).toBe(true);
  return { context, panel: page.locator('.dm-panel') };
}

const requestsTo = async (platform: PlatformServer, path: string) =>
  (await received(platform)).filter((request) => request.path === path).map((request) => [request.method, request.body]);

test('a detected game is reported, shows as "Playing …" for a friend, and is withdrawn when it ends', async ({ page, browser, platform, baseURL }) => {
  const [ana, ben] = await friends(platform);
  const other = await watcher(browser, platform, baseURL!, ben, ana);
  try {
    await page.addInitScript(installFakeBridge, { replies: { get_running_games: { value: [GAME] } } });
    await page.clock.install();
    await signIn(page, platform, baseURL!, ana);
    await page.goto('/dashboard');

    const activity = other.panel.locator('.dm-panel-activity');
    await expect(activity).toContainText('Playing Alpha Quest');
    await expect(activity).toContainText('Just started');
    const icon = activity.locator('img');
    await expect(icon).toHaveAttribute('src', `http://127.0.0.1:8787/api/game-icon/424242/${HASH}`);
    await expect.poll(() => icon.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
    expect(await requestsTo(platform, '/api/users/activity')).toEqual([
      ['POST', { name: 'Alpha Quest', type: 'playing', appId: '424242', iconHash: HASH }],
    ]);

    // The game ends; the next poll, 30 s on the page's clock, withdraws it.
    await page.evaluate(() => window.__FAKE_BRIDGE__!.reply('get_running_games', { value: [] }));
    await page.clock.fastForward(30_000);
    await expect(activity).toHaveCount(0);
    expect(await requestsTo(platform, '/api/users/activity')).toEqual([
      ['POST', { name: 'Alpha Quest', type: 'playing', appId: '424242', iconHash: HASH }],
      ['DELETE', null],
    ]);
  } finally {
    await other.context.close();
  }
});

test('idle after two minutes on a hidden page, and online again at the next input', async ({ page, browser, platform, baseURL }) => {
  const [ana, ben] = await friends(platform);
  const other = await watcher(browser, platform, baseURL!, ben, ana);
  try {
    await page.clock.install();
    await signIn(page, platform, baseURL!, ana);
    await page.goto('/dashboard');
    await expect(page.getByRole('region', { name: 'User panel' })).toContainText('Ana Player');

    // Stopped, so the checks (every 60 s) run only as the test moves the clock, each at its time.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    // Headless Chromium keeps every page visible (a second tab or a minimised window changes
    // nothing), so the page reports itself hidden the way the browser would and says so.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    // Every check within two minutes of the hiding finds it not yet over; the next one does.
    await page.clock.runFor(120_000);
    expect(await requestsTo(platform, '/api/users/status/custom')).toEqual([]);
    await page.clock.runFor(60_000);
    await expect(other.panel.locator('.dm-panel-status')).toHaveText('Idle');
    expect(await requestsTo(platform, '/api/users/status/custom')).toEqual([['PUT', { statusType: 'idle' }]]);

    await page.mouse.move(200, 200);
    await page.mouse.move(240, 260);
    await expect(other.panel.locator('.dm-panel-status')).toHaveText('Online');
    expect(await requestsTo(platform, '/api/users/status/custom')).toEqual([
      ['PUT', { statusType: 'idle' }],
      ['PUT', { statusType: 'online' }],
    ]);
  } finally {
    await other.context.close();
  }
});
