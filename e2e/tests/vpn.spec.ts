// The VPN page in Chromium: the shell's tunnel commands faked as the native ones answer, the VPN
// service the local platform server's own.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { pointGatewayAt, seedStoredSession } from '../lib/app';
import { installFakeTunnel, type FakeTunnelOptions } from '../lib/fakeTunnel';
import { expect, test } from '../lib/fixtures';
import { control } from '../lib/platform';

const REGIONS = [
  { region: 'Frankfurt', country_code: 'DE', flag: '🇩🇪', distance_km: 420, load_pct: 35, gateways: [{ host: '127.0.0.11' }] },
  { region: 'Amsterdam', country_code: 'NL', flag: '🇳🇱', distance_km: 610, load_pct: 12, gateways: [{ host: '127.0.0.12' }, { host: '127.0.0.13' }] },
  { region: 'Tokyo', country_code: 'JP', flag: '🇯🇵', distance_km: 9350, load_pct: 85, premium_only: true, gateways: [{ host: '127.0.0.14' }] },
  { region: 'Nowhere', country_code: '', flag: '', distance_km: null, load_pct: 50, gateways: [] },
];

// Amsterdam's second gateway is the fast one; Frankfurt is nearest but slower; Tokyo is locked.
const PINGS: FakeTunnelOptions['pings'] = { '127.0.0.11': 48, '127.0.0.12': 140, '127.0.0.13': 22, '127.0.0.14': 5 };

interface Peer {
  device_id: string;
  assigned_ip: string;
  server: { region: string; host: string };
}

const peers = async (platform: PlatformServer) => (await control<{ peers: Peer[] }>(platform, 'vpn/peers', 'GET')).peers;
const tunnelConf = (page: Page) => page.evaluate(() => window.__FAKE_TUNNEL__!.conf);
const row = (page: Page, region: string) => page.locator(`[data-region="${region}"]`);
const mainButton = (page: Page) => page.getByTestId('vpn-main');
const regionOrder = (page: Page) => page.locator('[data-region]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-region')));

async function openVpnPage(page: Page, platform: PlatformServer, baseURL: string, options: Partial<FakeTunnelOptions> = {}) {
  await page.addInitScript(installFakeBridge, {});
  await page.addInitScript(installFakeTunnel, { pings: PINGS, ...options });
  await seedStoredSession(page, platform, baseURL);
  await page.goto('/vpn');
  await expect(page.getByTestId('vpn-page')).toBeVisible();
}

test.beforeEach(async ({ context, platform }) => {
  await pointGatewayAt(context, () => platform);
  await control(platform, 'vpn/reset', 'POST');
  await control(platform, 'vpn/regions', 'POST', { regions: REGIONS, callerCountry: 'DE', nearestRegion: 'Frankfurt' });
});

test('regions show measured latency and load, and the page connects to the fastest and disconnects', async ({ page, platform, baseURL }) => {
  await openVpnPage(page, platform, baseURL!);

  await expect(row(page, 'Amsterdam').getByText('22')).toBeVisible();
  await expect(row(page, 'Frankfurt').getByText('48')).toBeVisible();
  await expect(row(page, 'Nowhere').getByText('—')).toBeVisible();
  await expect(row(page, 'Amsterdam').getByRole('img', { name: '12% load' })).toBeVisible();
  await expect(row(page, 'Tokyo').getByRole('img', { name: '85% load' })).toBeVisible();
  await expect(row(page, 'Amsterdam').getByText('Fastest')).toBeVisible();
  await expect(row(page, 'Tokyo')).toBeDisabled();
  await expect.poll(() => regionOrder(page)).toEqual(['Amsterdam', 'Frankfurt', 'Nowhere', 'Tokyo']);
  await expect(page.getByRole('navigation', { name: 'Servers' }).getByRole('button', { name: 'VPN' })).toHaveAttribute('aria-current', 'page');

  await mainButton(page).click();
  await expect(page.getByText("You're protected")).toBeVisible();
  const [peer] = await peers(platform);
  expect(peer?.server.region).toBe('Amsterdam');
  await expect(page.getByText(peer!.assigned_ip)).toBeVisible();
  expect(await tunnelConf(page)).toMatch(/\[Interface\][\s\S]*\[Peer\][\s\S]*Endpoint = 127\.0\.0\.1[23]:/);
  await expect(row(page, 'Amsterdam').getByText('Active')).toBeVisible();
  await expect(page.getByTestId('vpn-rail-button')).toHaveAttribute('title', 'Vornel VPN — connected');

  await mainButton(page).click();
  await expect(page.getByText('Not connected')).toBeVisible();
  expect(await tunnelConf(page)).toBeNull();
  expect(await peers(platform)).toEqual([]);
});

test('a connect stuck in the tunnel tool is cancelled, and its late success still counts', async ({ page, platform, baseURL }) => {
  await openVpnPage(page, platform, baseURL!);
  await expect(row(page, 'Amsterdam').getByText('Fastest')).toBeVisible();
  await page.evaluate(() => window.__FAKE_TUNNEL__!.holdStart());

  await mainButton(page).click();
  await expect(page.getByTestId('vpn-state')).toHaveText('Connecting');
  await expect(mainButton(page)).toBeDisabled();
  await expect(row(page, 'Frankfurt')).toBeDisabled();
  await page.getByRole('button', { name: 'Cancel' }).click();
  await expect(page.getByTestId('vpn-state')).toHaveText('Disconnected');

  await page.evaluate(() => window.__FAKE_TUNNEL__!.releaseStart());
  await expect(page.getByText("You're protected")).toBeVisible();
});

test('a failed disconnect shows its advice, and the force reset clears the local tunnel', async ({ page, platform, baseURL }) => {
  await openVpnPage(page, platform, baseURL!);
  await row(page, 'Frankfurt').click();
  await expect(page.getByText("You're protected")).toBeVisible();

  await page.evaluate(() => window.__FAKE_TUNNEL__!.failStop('Tunnel stop failed (exit 1): wg-quick: busy'));
  await mainButton(page).click();
  await expect(page.getByText("Couldn't connect")).toBeVisible();
  const advice = page.getByRole('alert');
  await expect(advice).toContainText('Tunnel stop failed (exit 1): wg-quick: busy');
  await expect(advice).toContainText('Click "Force reset" to clean up.');
  expect(await tunnelConf(page)).not.toBeNull();

  await page.getByRole('button', { name: 'Force reset VPN' }).click();
  await expect(page.getByText('Not connected')).toBeVisible();
  expect(await tunnelConf(page)).toBeNull();
});

test('a service failure of the connect is shown and the next try succeeds', async ({ page, platform, baseURL }) => {
  await openVpnPage(page, platform, baseURL!);
  await expect(row(page, 'Amsterdam').getByText('Fastest')).toBeVisible();
  await control(platform, 'vpn/faults', 'POST', { path: '/connect', status: 503, error: 'no_capacity', message: 'No free peers in this region', times: 1 });

  await mainButton(page).click();
  await expect(page.getByRole('alert')).toHaveText('No free peers in this region');
  await expect(page.getByTestId('vpn-state')).toHaveText('Error');
  expect(await tunnelConf(page)).toBeNull();

  await mainButton(page).click();
  await expect(page.getByText("You're protected")).toBeVisible();
});

test('the split-tunnel dialog opens over the page with the platform answering no installed apps', async ({ page, platform, baseURL }) => {
  await openVpnPage(page, platform, baseURL!);
  await page.getByRole('button', { name: /Split tunneling/ }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByText('No installed apps found.')).toBeVisible();
  await dialog.getByRole('tab', { name: 'Include' }).click();
  await expect(dialog.getByText('Going through the VPN')).toBeVisible();
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toBeHidden();
});

test('outside the shell the page gives way to the dashboard', async ({ page, platform, baseURL }) => {
  await seedStoredSession(page, platform, baseURL!);
  await page.goto('/vpn');
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect(page.getByRole('button', { name: 'VPN' })).toHaveCount(0);
});
