// The user panel and the server dialog in Chromium against the local platform server: creating
// and landing in a server, joining by invite code or link, refused joins, and a status change as
// another member's client sees it.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { pointAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { control, getAs, restAs } from '../lib/platform';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';

test.beforeEach(async ({ context, platform }) => pointAt(context, () => platform));

type Account = Awaited<ReturnType<typeof createAccount>>;

/** A new account whose session is stored, as a returning visit leaves it, at the dashboard. */
async function openDashboard(page: Page, platform: PlatformServer, baseURL: string): Promise<Account> {
  const account = await createAccount(platform);
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, { vornel_refresh_token: refreshToken, vornel_session_id: sessionId });
  await page.goto('/dashboard');
  await expect(page.getByRole('region', { name: 'User panel' })).toBeVisible();
  return account;
}

async function openServerDialog(page: Page, mode: 'Create' | 'Join') {
  await page.getByRole('button', { name: 'Add a Server' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create Server' });
  await expect(dialog).toBeVisible();
  if (mode === 'Join') await dialog.getByRole('button', { name: 'Join', exact: true }).click();
  return page.getByRole('dialog', { name: `${mode} Server` });
}

const rail = (page: Page) => page.getByTestId('rail-servers');

test('"Add a Server" creates a private server and lands in it', async ({ page, platform, baseURL }) => {
  const me = await openDashboard(page, platform, baseURL!);
  const dialog = await openServerDialog(page, 'Create');
  await expect(dialog.getByLabel('Server Name')).toBeFocused();
  // A blank name does nothing.
  await dialog.getByLabel('Server Name').fill('   ');
  await dialog.getByRole('button', { name: 'Create Server' }).click();
  await expect(dialog).toBeVisible();

  await dialog.getByLabel('Server Name').fill('  Night Owls  ');
  await dialog.getByLabel('Description (Optional)').fill('Late games');
  await dialog.getByLabel('Private').check();
  await dialog.getByRole('button', { name: 'Create Server' }).click();

  await expect(dialog).toBeHidden();
  await expect(page).toHaveURL(/\/servers\/[0-9a-f]{24}\/channels\/[0-9a-f]{24}$/);
  const serverId = new URL(page.url()).pathname.split('/')[2]!;
  await expect(rail(page).locator(`[data-server-id="${serverId}"]`)).toBeVisible();
  const created = (await (await getAs(platform, me.id, `/discover/server/${serverId}`)).json()) as Record<string, unknown>;
  expect([created.name, created.description, created.type]).toEqual(['Night Owls', 'Late games', 'private']);
});

test('joins by invite code and by invite link; refused joins say why', async ({ page, platform, baseURL }) => {
  const owner = await createAccount(platform);
  const make = (name: string) =>
    restAs<{ server_id: string; invite_code: string }>(platform, owner.id, '/create_server', { name });
  const [byCode, byLink, expiring] = [await make('Code Club'), await make('Link Lounge'), await make('Old News')];
  await openDashboard(page, platform, baseURL!);

  let dialog = await openServerDialog(page, 'Join');
  await expect(dialog.getByText('Paste an invite link or code to join an existing server')).toBeVisible();
  await dialog.getByLabel('Invite Link or Code').fill(`  ${byCode.invite_code} `);
  await dialog.getByRole('button', { name: 'Join Server' }).click();
  await expect(page.getByRole('status').filter({ hasText: "You've joined the server!" })).toBeVisible();
  await expect(page).toHaveURL(new RegExp(`/servers/${byCode.server_id}/channels/[0-9a-f]{24}$`));
  await expect(rail(page).locator(`[data-server-id="${byCode.server_id}"]`)).toBeVisible();

  dialog = await openServerDialog(page, 'Join');
  await dialog.getByLabel('Invite Link or Code').fill(`${baseURL}/invite/${byLink.invite_code}`);
  await dialog.getByLabel('Invite Link or Code').press('Enter');
  await expect(page).toHaveURL(new RegExp(`/servers/${byLink.server_id}/channels/[0-9a-f]{24}$`));
  await expect(rail(page).locator(`[data-server-id="${byLink.server_id}"]`)).toBeVisible();

  await control(platform, 'servers/invite-expiry', 'POST', { serverId: expiring.server_id, expiresAt: '2001-01-01T00:00:00Z' });
  const refusals: [string, string][] = [
    ['nosuchcode42', 'This invite is invalid or has been deleted.'],
    [expiring.invite_code, 'This invite has expired. Ask for a new one.'],
  ];
  for (const [code, text] of refusals) {
    dialog = await openServerDialog(page, 'Join');
    await dialog.getByLabel('Invite Link or Code').fill(code);
    await dialog.getByRole('button', { name: 'Join Server' }).click();
    const alert = page.getByRole('alertdialog').or(page.getByRole('dialog', { name: 'Join Failed' }));
    await expect(alert).toContainText(text);
    await alert.getByRole('button').first().click();
    await expect(dialog.getByText(text)).toBeVisible();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await expect(dialog).toBeHidden();
  }
  await expect(rail(page).locator('[data-server-id]')).toHaveCount(2);
});

const channelsCall = probeCalls('channelsProbe');
const channelsPage: SigningInPage = {
  name: 'channelsProbe',
  signedIn: async (page) => (await channelsCall(page, 'state')).bulkLoadedAt !== null,
};

test("a status change reaches another member's view of the member", async ({ page, browser, platform, baseURL, probes }) => {
  const me = await openDashboard(page, platform, baseURL!);
  const other = await createAccount(platform);
  const server = await restAs<{ server_id: string; invite_code: string }>(platform, me.id, '/create_server', { name: 'Both' });
  await restAs(platform, other.id, '/join_server_by_invite', { invite_code: server.invite_code });

  const otherContext = await browser.newContext();
  await pointAt(otherContext, () => platform);
  const otherPage = await otherContext.newPage();
  await openSignedIn(otherPage, probes, platform, other, channelsPage);
  await otherPage.evaluate((id) => {
    window.channelsProbe!.selectServer(id);
    window.channelsProbe!.showMembers(id);
  }, server.server_id);
  const members = async () => (await channelsCall(otherPage, 'state')).members;
  await expect.poll(members).toEqual(['__online__:0', '__offline__:2', ...[me.username, other.username].sort()]);

  const panel = page.getByRole('region', { name: 'User panel' });
  const statusButton = panel.getByRole('button', { name: 'Change status' });
  await expect(statusButton).toHaveText('Online');
  await statusButton.click();
  const menu = panel.getByRole('menu', { name: 'Change status' });
  await expect(menu.getByRole('menuitem', { name: /Online/ })).toContainText('Current');
  await menu.getByRole('menuitem', { name: /Do Not Disturb/ }).click();
  await expect(statusButton).toHaveText('Do Not Disturb');
  await expect.poll(members).toEqual(['__online__:1', me.username, '__offline__:1', other.username]);

  await statusButton.click();
  await menu.getByRole('menuitem', { name: 'Set Custom Status' }).click();
  const dialog = page.getByRole('dialog', { name: 'Set Custom Status' });
  const text = dialog.getByPlaceholder("What's on your mind?");
  await text.fill('x'.repeat(130));
  await expect(text).toHaveValue('x'.repeat(128));
  await expect(dialog.getByText('0', { exact: true })).toBeVisible();
  await text.fill('Raiding tonight');
  await dialog.getByRole('button', { name: 'Save Status' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Status updated' })).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(statusButton).toHaveText('Raiding tonight');

  await statusButton.click();
  await expect(menu.getByRole('menuitem', { name: 'Edit Custom Status' })).toBeVisible();
  await menu.getByRole('menuitem', { name: /Invisible/ }).click();
  await expect.poll(members).toEqual(['__online__:0', '__offline__:2', ...[me.username, other.username].sort()]);
  await expect(statusButton).toHaveText('Raiding tonight');
  await otherContext.close();
});
