import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { injectEvent, received, restAs, setUnreadCounts } from '../lib/platform';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';

const call = probeCalls('serversProbe');

// Signed in once SESSION_READY has hydrated the store.
const serversPage: SigningInPage = {
  name: 'serversProbe',
  signedIn: async (page) => (await call(page, 'state')).bulkLoadedAt !== null,
};

type Made = { server_id: string; invite_code: string };
const rest = (platform: PlatformServer, userId: string, path: string, body: unknown) =>
  restAs<Made>(platform, userId, path, body);

/** `me` a member of a server `owner` made; neither signed in yet. */
async function memberOfTheirs(platform: PlatformServer, name: string) {
  const me = await createAccount(platform);
  const owner = await createAccount(platform);
  const theirs = await rest(platform, owner.id, '/create_server', { name });
  await rest(platform, me.id, '/join_server_by_invite', {
    invite_code: theirs.invite_code,
    join_type: 'invite_code',
  });
  return { me, owner, theirs };
}

test('signing in shows the server list hydrated from SESSION_READY', async ({
  page,
  probes,
  platform,
}) => {
  const me = await createAccount(platform);
  const alpha = await rest(platform, me.id, '/create_server', { name: 'Alpha' });
  await rest(platform, me.id, '/create_server', { name: 'Beta' });
  const channelId = platform.world.servers.servers.get(alpha.server_id)?.channels[0]?.id;
  await setUnreadCounts(platform, alpha.server_id, me.id, { [channelId as string]: 4 });

  await openSignedIn(page, probes, platform, me, serversPage);
  await expect(page.locator('#servers li')).toHaveText(['Alpha', 'Beta']);
  expect((await call(page, 'state')).unreadTotals[alpha.server_id]).toBe(4);
  // No channel list was fetched over REST for this user: the hydration delivered them all.
  expect((await received(platform)).filter((r) => r.userId === me.id && r.path.includes('channels'))).toEqual([]);
});

test('create, join by invite, leave and delete go through the store and their echoes', async ({
  page,
  probes,
  platform,
}) => {
  const me = await createAccount(platform);
  const other = await createAccount(platform);
  const theirs = await rest(platform, other.id, '/create_server', { name: 'Theirs' });
  await openSignedIn(page, probes, platform, me, serversPage);

  const made = await call(page, 'create', 'Made');
  expect(made.success).toBe(true);
  await expect(page.locator('#current')).toHaveText('Made');
  await expect(page.locator('#controls button')).toHaveText('Server Settings');

  expect(await call(page, 'join', theirs.invite_code)).toMatchObject({ success: true });
  await expect(page.locator('#servers li')).toHaveText(['Made', 'Theirs']);

  // Someone else's change reaches the store through the gateway.
  await rest(platform, other.id, '/update_server', {
    server_id: theirs.server_id,
    name: 'Renamed',
  });
  await expect(page.locator('#servers li')).toHaveText(['Made', 'Renamed']);

  expect(await call(page, 'leave', theirs.server_id)).toMatchObject({ success: true });
  await expect(page.locator('#servers li')).toHaveText(['Made']);

  expect(await call(page, 'remove', made.serverId as string)).toMatchObject({ success: true });
  await expect(page.locator('#servers li')).toHaveCount(0);
  const deletion = (await received(platform)).find((r) => r.path === '/delete_server');
  expect((deletion?.body as { nonce?: string }).nonce).toMatch(/^\d+_[0-9a-z]{9}$/);
  // The echo of the own deletion arrives and changes nothing.
  await page.waitForTimeout(300);
  const after = await call(page, 'state');
  expect(after.servers).toEqual([]);
  expect(after.paths).toEqual(['/app']);
  expect(after.dialogs).toEqual([]);
});

test('an own kick removes the current server and navigates away', async ({
  page,
  probes,
  platform,
}) => {
  const { me, owner, theirs } = await memberOfTheirs(platform, 'Strict');
  await openSignedIn(page, probes, platform, me, serversPage);
  await call(page, 'select', theirs.server_id);
  await expect(page.locator('#current')).toHaveText('Strict');

  await rest(platform, owner.id, '/remove_member', { server_id: theirs.server_id, user_id: me.id });
  await expect(page.locator('#servers li')).toHaveCount(0);
  await expect(page.locator('#path')).toHaveText('/app');
  await expect(page.locator('#dialog')).toHaveText(
    'Server Access Removed: You have been kicked from Strict',
  );
  expect((await call(page, 'state')).currentServerId).toBeNull();
});

test('PERMISSION_UPDATE through the gateway changes what a gated control offers', async ({
  page,
  probes,
  platform,
}) => {
  const { me, theirs } = await memberOfTheirs(platform, 'Gated');
  await openSignedIn(page, probes, platform, me, serversPage);
  await call(page, 'select', theirs.server_id);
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
