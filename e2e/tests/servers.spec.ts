import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { injectEvent, mintToken, received } from '../lib/platform';

// The probe page's window.serversProbe (web/src/features/servers/testing/serversProbe/main.ts).
interface ServersProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  state(): {
    servers: { id: string; name: string }[];
    currentServerId: string | null;
    bulkLoadedAt: number | null;
    unreadTotals: Record<string, number>;
    paths: string[];
    dialogs: [string, string][];
  };
  select(serverId: string): void;
  create(name: string): Promise<{ success: boolean; serverId?: string }>;
  join(code: string): Promise<{ success: boolean; error?: string }>;
  leave(serverId: string): Promise<{ success: boolean }>;
  remove(serverId: string): Promise<{ success: boolean }>;
}
type ProbeWindow = Window & { serversProbe: ServersProbe };

const probe = {
  state: (page: Page) =>
    page.evaluate(() => (window as unknown as ProbeWindow).serversProbe.state()),
  select: (page: Page, id: string) =>
    page.evaluate((i) => (window as unknown as ProbeWindow).serversProbe.select(i), id),
  create: (page: Page, name: string) =>
    page.evaluate((n) => (window as unknown as ProbeWindow).serversProbe.create(n), name),
  join: (page: Page, code: string) =>
    page.evaluate((c) => (window as unknown as ProbeWindow).serversProbe.join(c), code),
  leave: (page: Page, id: string) =>
    page.evaluate((i) => (window as unknown as ProbeWindow).serversProbe.leave(i), id),
  remove: (page: Page, id: string) =>
    page.evaluate((i) => (window as unknown as ProbeWindow).serversProbe.remove(i), id),
};

type Account = Awaited<ReturnType<typeof createAccount>>;

/** Signs the page in; resolves once SESSION_READY has hydrated the store. */
async function signIn(page: Page, probeUrl: string, platform: PlatformServer, account: Account) {
  const query = `api=${encodeURIComponent(platform.url)}&rt=${encodeURIComponent(platform.url)}`;
  await page.goto(`${probeUrl}/?${query}`);
  await page.waitForFunction(() => 'serversProbe' in window);
  await page.evaluate(() => (window as unknown as ProbeWindow).serversProbe.ready);
  await page.evaluate(([e, p]) => (window as unknown as ProbeWindow).serversProbe.login(e, p), [
    account.email,
    account.password,
  ] as const);
  await expect.poll(async () => (await probe.state(page)).bulkLoadedAt).not.toBeNull();
}

async function rest(platform: PlatformServer, userId: string, path: string, body: unknown) {
  const token = await mintToken(platform, userId, 3600);
  const response = await fetch(`${platform.url}${path}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(response.status, await response.clone().text()).toBeLessThan(300);
  return (await response.json()) as Record<string, unknown> & {
    server_id: string;
    invite_code: string;
  };
}

async function control(platform: PlatformServer, path: string, body: unknown) {
  const response = await fetch(`${platform.url}/__control/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(response.status).toBe(200);
}

test('signing in shows the server list hydrated from SESSION_READY', async ({
  page,
  serversProbe,
  platform,
}) => {
  const me = await createAccount(platform);
  const alpha = await rest(platform, me.id, '/create_server', { name: 'Alpha' });
  await rest(platform, me.id, '/create_server', { name: 'Beta' });
  const channelId = platform.world.servers.servers.get(alpha.server_id)?.channels[0]?.id;
  await control(platform, 'servers/unread', {
    serverId: alpha.server_id,
    userId: me.id,
    counts: { [channelId as string]: 4 },
  });

  await signIn(page, serversProbe.url, platform, me);
  await expect(page.locator('#servers li')).toHaveText(['Alpha', 'Beta']);
  expect((await probe.state(page)).unreadTotals[alpha.server_id]).toBe(4);
  // No channel list was fetched over REST: the hydration delivered them all.
  expect((await received(platform)).filter((r) => r.path.includes('channels'))).toEqual([]);
});

test('create, join by invite, leave and delete go through the store and their echoes', async ({
  page,
  serversProbe,
  platform,
}) => {
  const me = await createAccount(platform);
  const other = await createAccount(platform);
  const theirs = await rest(platform, other.id, '/create_server', { name: 'Theirs' });
  await signIn(page, serversProbe.url, platform, me);

  const made = await probe.create(page, 'Made');
  expect(made.success).toBe(true);
  await expect(page.locator('#current')).toHaveText('Made');
  await expect(page.locator('#controls button')).toHaveText('Server Settings');

  expect(await probe.join(page, theirs.invite_code)).toMatchObject({ success: true });
  await expect(page.locator('#servers li')).toHaveText(['Made', 'Theirs']);

  // Someone else's change reaches the store through the gateway.
  await rest(platform, other.id, '/update_server', {
    server_id: theirs.server_id,
    name: 'Renamed',
  });
  await expect(page.locator('#servers li')).toHaveText(['Made', 'Renamed']);

  expect(await probe.leave(page, theirs.server_id)).toMatchObject({ success: true });
  await expect(page.locator('#servers li')).toHaveText(['Made']);

  expect(await probe.remove(page, made.serverId as string)).toMatchObject({ success: true });
  await expect(page.locator('#servers li')).toHaveCount(0);
  const deletion = (await received(platform)).find((r) => r.path === '/delete_server');
  expect((deletion?.body as { nonce?: string }).nonce).toMatch(/^\d+_[0-9a-z]{9}$/);
  // The echo of the own deletion arrives and changes nothing.
  await page.waitForTimeout(300);
  const after = await probe.state(page);
  expect(after.servers).toEqual([]);
  expect(after.paths).toEqual(['/app']);
  expect(after.dialogs).toEqual([]);
});

test('an own kick removes the current server and navigates away', async ({
  page,
  serversProbe,
  platform,
}) => {
  const me = await createAccount(platform);
  const owner = await createAccount(platform);
  const theirs = await rest(platform, owner.id, '/create_server', { name: 'Strict' });
  await rest(platform, me.id, '/join_server_by_invite', {
    invite_code: theirs.invite_code,
    join_type: 'invite_code',
  });
  await signIn(page, serversProbe.url, platform, me);
  await probe.select(page, theirs.server_id);
  await expect(page.locator('#current')).toHaveText('Strict');

  await rest(platform, owner.id, '/remove_member', { server_id: theirs.server_id, user_id: me.id });
  await expect(page.locator('#servers li')).toHaveCount(0);
  await expect(page.locator('#path')).toHaveText('/app');
  await expect(page.locator('#dialog')).toHaveText(
    'Server Access Removed: You have been kicked from Strict',
  );
  expect((await probe.state(page)).currentServerId).toBeNull();
});

test('PERMISSION_UPDATE through the gateway changes what a gated control offers', async ({
  page,
  serversProbe,
  platform,
}) => {
  const me = await createAccount(platform);
  const owner = await createAccount(platform);
  const theirs = await rest(platform, owner.id, '/create_server', { name: 'Gated' });
  await rest(platform, me.id, '/join_server_by_invite', {
    invite_code: theirs.invite_code,
    join_type: 'invite_code',
  });
  await signIn(page, serversProbe.url, platform, me);
  await probe.select(page, theirs.server_id);
  await expect(page.locator('#current')).toHaveText('Gated');
  await expect(page.locator('#controls button')).toHaveCount(0);

  const role = 'bbbbbbbbbbbbbbbbbbbbbbbb';
  const manageServer = String(1n << 3n);
  await injectEvent(platform, me.id, 'PERMISSION_UPDATE', {
    serverId: theirs.server_id,
    seed: { roles: [{ id: role, name: 'Manager', permissions: manageServer }] },
    myRoleIds: [role],
  });
  await expect(page.locator('#controls button')).toHaveText('Server Settings');

  await injectEvent(platform, me.id, 'PERMISSION_UPDATE', {
    serverId: theirs.server_id,
    myRoleIds: [],
  });
  await expect(page.locator('#controls button')).toHaveCount(0);
});
