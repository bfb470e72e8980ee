// The frame's resource dock in Chromium behind the fake bridge, against the local platform server:
// what it samples is counted on Playwright's paused clock, so no test waits out the 1,500 ms.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { pointGatewayAt, seedStoredSession } from '../lib/app';
import { expect, test } from '../lib/fixtures';

test.beforeEach(async ({ context, platform }) => pointGatewayAt(context, () => platform));

const SAMPLE = { cpu_percent: 3.25, app_memory_mb: 412, net_rx_kbps: 96.4, net_tx_kbps: 0.2 };

/** Signed in at /dashboard inside a fake shell; from here on timers run only when the test moves the clock. */
async function openFrame(page: Page, platform: PlatformServer, baseURL: string) {
  await page.clock.install();
  await page.addInitScript(installFakeBridge, { replies: { get_resource_stats: { value: SAMPLE } } });
  await seedStoredSession(page, platform, baseURL);
  await page.goto('/dashboard');
  await expect(page.getByTestId('frame')).toBeVisible();
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
}

const samples = (page: Page) =>
  page.evaluate(() => window.__FAKE_BRIDGE__!.calls.filter((call) => call.cmd === 'get_resource_stats').length);
const tab = (page: Page) => page.getByRole('button', { name: 'Resource use' });
const panel = (page: Page) => page.getByRole('region', { name: 'App resource use' });

test('the dock samples the shell only while it is open, by pointer and by keyboard, and stays open across a reload', async ({
  page,
  platform,
  baseURL,
}) => {
  await openFrame(page, platform, baseURL!);
  await expect(tab(page)).toHaveAttribute('aria-expanded', 'false');
  await page.clock.runFor(6000);
  expect(await samples(page)).toBe(0);

  await tab(page).hover();
  await expect(page.getByRole('tooltip', { name: 'Show resource use' })).toBeVisible();
  await tab(page).click();
  await expect(tab(page)).toHaveAttribute('aria-expanded', 'true');
  await expect(panel(page)).toContainText('3.3%');
  await expect(panel(page)).toContainText('412 MB');
  await expect(panel(page)).toContainText('↓ 96 KB/s');
  await expect(panel(page)).toContainText('↑ 0 KB/s');
  expect(await samples(page)).toBe(1);
  await page.clock.runFor(1499);
  expect(await samples(page)).toBe(1);
  await page.clock.runFor(1);
  expect(await samples(page)).toBe(2);
  await page.clock.runFor(3000);
  expect(await samples(page)).toBe(4);

  // Open (once it has slid in), the panel lies against the window's right edge with the tab beside it.
  const width = page.viewportSize()!.width;
  const edges = async () => {
    const box = (await panel(page).boundingBox())!;
    return [Math.round(box.x + box.width), Math.round(box.width)];
  };
  await expect.poll(edges).toEqual([width, 240]);
  expect((await tab(page).boundingBox())!.x).toBeLessThan((await panel(page).boundingBox())!.x);

  // By keyboard alone, the pointer away: the focused tab shows its tip.
  await page.mouse.move(0, 0);
  await tab(page).blur();
  await tab(page).focus();
  await expect(page.getByRole('tooltip', { name: 'Hide resource use' })).toBeVisible();
  await page.keyboard.press('Enter');
  await expect(tab(page)).toHaveAttribute('aria-expanded', 'false');
  await expect(panel(page)).toHaveCount(0);
  await expect(page.getByRole('tooltip', { name: 'Show resource use' })).toBeVisible();
  await page.clock.runFor(4500);
  expect(await samples(page)).toBe(4);

  await page.keyboard.press('Space');
  await expect(tab(page)).toHaveAttribute('aria-expanded', 'true');
  await expect(page.getByRole('tooltip', { name: 'Hide resource use' })).toBeVisible();
  expect(await samples(page)).toBe(5);

  // Open when the page was left, open again after a reload (the client boots on a running clock).
  expect(await page.evaluate(() => localStorage.getItem('vornel-resource-dock-expanded'))).toBe('1');
  await page.clock.resume();
  await page.reload();
  await expect(panel(page)).toContainText('412 MB');
});

test('below 768 px there is no dock and nothing is sampled; wide again, it is back', async ({ page, platform, baseURL }) => {
  await page.addInitScript(() => localStorage.setItem('vornel-resource-dock-expanded', '1'));
  await page.setViewportSize({ width: 767, height: 800 });
  await openFrame(page, platform, baseURL!);
  await expect(page.getByTestId('frame')).toHaveClass(/is-mobile/);
  await page.clock.runFor(3000);
  await expect(page.getByTestId('resource-dock')).toHaveCount(0);
  expect(await samples(page)).toBe(0);

  await page.setViewportSize({ width: 768, height: 800 });
  await expect(panel(page)).toContainText('412 MB');
  expect(await samples(page)).toBe(1);
  await expect(page.locator('[data-testid="frame"] > :last-child')).toHaveAttribute('data-testid', 'resource-dock');

  // Narrowed while open: the dock goes and its sampling stops.
  await page.setViewportSize({ width: 600, height: 800 });
  await expect(page.getByTestId('resource-dock')).toHaveCount(0);
  await page.clock.runFor(4500);
  expect(await samples(page)).toBe(1);
});

test('in the browser the frame has no dock', async ({ page, platform, baseURL }) => {
  await page.addInitScript(() => localStorage.setItem('vornel-resource-dock-expanded', '1'));
  await seedStoredSession(page, platform, baseURL!);
  await page.goto('/dashboard');
  await expect(page.getByRole('region', { name: 'User panel' })).toBeVisible();
  await expect(page.getByTestId('resource-dock')).toHaveCount(0);
});
