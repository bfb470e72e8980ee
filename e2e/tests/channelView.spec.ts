// The server page in Chromium against the local platform server: a new server lands in its
// default channel, messages between two members' windows, slow mode, the upload limit and
// forwarding into another channel.
import type { BrowserContext, Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { pointGatewayAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { getAs, postAs, restAs, storedMessages } from '../lib/platform';

type Account = Awaited<ReturnType<typeof createAccount>>;

test.beforeEach(async ({ context, platform }) => pointGatewayAt(context, () => platform));

/** A new account whose session is stored in this page's browser, as a returning visit leaves it. */
async function signedIn(page: Page, platform: PlatformServer, baseURL: string): Promise<Account> {
  const account = await createAccount(platform);
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, { vornel_refresh_token: refreshToken, vornel_session_id: sessionId });
  return account;
}

async function secondWindow(context: BrowserContext, platform: PlatformServer, baseURL: string) {
  await pointGatewayAt(context, () => platform);
  const page = await context.newPage();
  return { page, account: await signedIn(page, platform, baseURL) };
}

/** A server of `owner` with `members` joined; its id, default channel and invite code. */
async function serverOf(platform: PlatformServer, owner: Account, name: string, ...members: Account[]) {
  const made = await restAs<{ server_id: string; invite_code: string }>(platform, owner.id, '/create_server', { name });
  for (const member of members) {
    await restAs(platform, member.id, '/join_server_by_invite', { invite_code: made.invite_code, join_type: 'invite_code' });
  }
  return { serverId: made.server_id, channelId: await defaultChannel(platform, owner, made.server_id) };
}

async function defaultChannel(platform: PlatformServer, user: Account, serverId: string): Promise<string> {
  const server = (await (await getAs(platform, user.id, `/discover/server/${serverId}`)).json()) as { defaultChannelId: string };
  return server.defaultChannelId;
}

const field = (page: Page) => page.getByRole('combobox');
const rowsWith = (page: Page, text: string) => page.locator('[data-message-id]', { hasText: text });

async function openChannel(page: Page, serverId: string, channelId: string) {
  await page.goto(`/servers/${serverId}/channels/${channelId}`);
  await expect(field(page)).toBeVisible();
}

test('a server made from "Add a Server" lands in its default channel; its first message shows once in both windows', async ({
  page,
  browser,
  platform,
  baseURL,
}) => {
  const owner = await signedIn(page, platform, baseURL!);
  await page.goto('/dashboard');
  await page.getByRole('button', { name: 'Add a Server' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create Server' });
  await dialog.getByLabel('Server Name').fill('First Words');
  await dialog.getByRole('button', { name: 'Create Server' }).click();
  await expect(page).toHaveURL(/\/servers\/[0-9a-f]{24}\/channels\/[0-9a-f]{24}$/);
  const [, , serverId, , channelId] = new URL(page.url()).pathname.split('/');
  expect(channelId).toBe(await defaultChannel(platform, owner, serverId!));
  await expect(page.getByTestId('channel-header')).toContainText('general');

  const invite = await getAs(platform, owner.id, `/get_invite_code?server_id=${serverId}`);
  const { invite_code } = (await invite.json()) as { invite_code: string };
  const other = await browser.newContext({ baseURL });
  try {
    const second = await secondWindow(other, platform, baseURL!);
    await restAs(platform, second.account.id, '/join_server_by_invite', { invite_code, join_type: 'invite_code' });
    await openChannel(second.page, serverId!, channelId!);

    await field(page).fill('hello, first words');
    await field(page).press('Enter');
    await expect.poll(async () => (await storedMessages(platform, channelId!)).map((m) => m.content)).toEqual(['hello, first words']);
    const [stored] = await storedMessages(platform, channelId!);
    for (const view of [page, second.page]) {
      // The stored record replaced the optimistic copy: one row, with the server's id.
      await expect(rowsWith(view, 'hello, first words')).toHaveCount(1);
      await expect(rowsWith(view, 'hello, first words')).toHaveAttribute('data-message-id', stored!.id);
    }
    // And the other way round.
    await field(second.page).fill('heard you');
    await field(second.page).press('Enter');
    await expect(rowsWith(page, 'heard you')).toHaveCount(1);
    await expect.poll(async () => (await storedMessages(platform, channelId!)).length).toBe(2);
    await expect(rowsWith(second.page, 'heard you')).toHaveCount(1);
  } finally {
    await other.close();
  }
});

test('a slow-mode refusal sets the countdown to the seconds the server names', async ({ page, platform, baseURL }) => {
  const member = await signedIn(page, platform, baseURL!);
  const owner = await createAccount(platform);
  const { serverId, channelId } = await serverOf(platform, owner, 'Slow Lane', member);
  await restAs(platform, owner.id, '/update_channel', { serverId, channelId, slowModeSeconds: 30 });
  // Sent from elsewhere: this browser has no send of its own to count from.
  expect((await postAs(platform, member.id, '/send_message', { channelId, content: 'from my phone' })).status).toBe(200);
  await openChannel(page, serverId, channelId);
  await expect(rowsWith(page, 'from my phone')).toHaveCount(1);
  await expect(page.getByText(/Slowmode active/)).toHaveCount(0);

  await field(page).fill('too soon');
  await field(page).press('Enter');
  const line = page.getByText(/Slowmode active — wait \d+s before sending again/);
  await expect(line).toBeVisible();
  const seconds = Number((await line.textContent())!.match(/wait (\d+)s/)![1]);
  expect(seconds).toBeGreaterThan(20);
  expect(seconds).toBeLessThanOrEqual(30);
  // It counts down.
  await expect.poll(async () => Number((await line.textContent())!.match(/wait (\d+)s/)![1])).toBeLessThan(seconds);
  expect((await storedMessages(platform, channelId)).map((m) => m.content)).toEqual(['from my phone']);
});

test('a file of exactly 10 MiB is uploaded and sent; one byte more is refused before any upload', async ({ page, platform, baseURL }) => {
  const owner = await signedIn(page, platform, baseURL!);
  const { serverId, channelId } = await serverOf(platform, owner, 'Big Files');
  await openChannel(page, serverId, channelId);
  const limit = 10 * 1024 * 1024;
  const input = page.locator('input[type="file"]');

  await input.setInputFiles({ name: 'too-big.txt', mimeType: 'text/plain', buffer: Buffer.alloc(limit + 1, 97) });
  await expect(page.getByRole('alert').filter({ hasText: 'File Too Large: 1 file exceeds the 10MB limit.' })).toBeVisible();
  await expect(page.getByRole('list', { name: 'Attachments' })).toHaveCount(0);

  await input.setInputFiles({ name: 'exact.txt', mimeType: 'text/plain', buffer: Buffer.alloc(limit, 97) });
  await expect(page.getByRole('list', { name: 'Attachments' })).toContainText('exact.txt');
  await field(page).fill('the whole thing');
  await field(page).press('Enter');
  await expect.poll(async () => (await storedMessages(platform, channelId)).map((m) => m.attachmentIds?.length ?? 0)).toEqual([1]);
  const [stored] = await storedMessages(platform, channelId);
  expect(stored!.content).toBe('the whole thing');
  const file = await fetch(stored!.attachmentIds![0]!.startsWith('http') ? stored!.attachmentIds![0]! : `${platform.url}/files/${stored!.attachmentIds![0]}`);
  expect((await file.arrayBuffer()).byteLength).toBe(limit);
});

test('forwarding a message opens the target channel at the new copy through "?msg="', async ({ page, platform, baseURL }) => {
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __addresses: string[] }).__addresses = seen;
    for (const name of ['pushState', 'replaceState'] as const) {
      const original = history[name].bind(history);
      history[name] = (data, unused, url) => {
        if (url) seen.push(String(url));
        original(data, unused, url);
      };
    }
  });
  const owner = await signedIn(page, platform, baseURL!);
  const { serverId, channelId } = await serverOf(platform, owner, 'Relay');
  const { channel } = await restAs<{ channel: { id: string } }>(platform, owner.id, '/create_channel', { serverId, name: 'elsewhere', type: 'text' });
  await restAs(platform, owner.id, '/send_message', { channelId, content: 'pass this on' });
  await openChannel(page, serverId, channelId);

  await rowsWith(page, 'pass this on').click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Forward Message' }).click();
  const dialog = page.getByRole('dialog', { name: 'Forward Message' });
  await dialog.getByRole('button', { name: /Relay/ }).click();
  await expect(dialog.getByRole('button', { name: /general/ })).toBeDisabled();
  await dialog.getByRole('button', { name: /elsewhere/ }).click();
  await expect(dialog).toBeHidden();

  await expect.poll(async () => (await storedMessages(platform, channel.id)).map((m) => m.content)).toEqual(['pass this on']);
  const [copy] = await storedMessages(platform, channel.id);
  await expect(page).toHaveURL(new RegExp(`/servers/${serverId}/channels/${channel.id}$`));
  const addresses = await page.evaluate(() => (window as unknown as { __addresses: string[] }).__addresses);
  expect(addresses).toContain(`/servers/${serverId}/channels/${channel.id}?msg=${copy!.id}`);
  await expect(page.locator(`[data-message-id="${copy!.id}"]`)).toBeVisible();
  await expect(page.getByRole('status').filter({ hasText: 'Message forwarded' })).toBeVisible();
});

test('a channel picked in the list opens beside it and the address follows; a malformed channel id is dropped', async ({ page, platform, baseURL }) => {
  const owner = await signedIn(page, platform, baseURL!);
  const { serverId, channelId } = await serverOf(platform, owner, 'Two Rooms');
  const { channel } = await restAs<{ channel: { id: string } }>(platform, owner.id, '/create_channel', { serverId, name: 'second-room', type: 'text' });
  await restAs(platform, owner.id, '/send_message', { channelId: channel.id, content: 'in the second room' });
  await page.goto(`/servers/${serverId}`);
  await expect(page).toHaveURL(new RegExp(`/servers/${serverId}/channels/${channelId}$`));

  await page.getByRole('button', { name: /second-room/ }).first().click();
  await expect(page).toHaveURL(new RegExp(`/servers/${serverId}/channels/${channel.id}$`));
  await expect(page.getByTestId('channel-header')).toContainText('second-room');
  await expect(rowsWith(page, 'in the second room')).toHaveCount(1);

  // A segment that is not an id of this client's form names no channel: the remembered one opens.
  await page.goto(`/servers/${serverId}/channels/${channelId}%2F..%2Fx`);
  await expect(page).toHaveURL(new RegExp(`/servers/${serverId}/channels/${channel.id}$`));
  await expect(rowsWith(page, 'in the second room')).toHaveCount(1);
});

test("a first visit through a server link is checked once the session's servers are in: a public server opens, a private one is refused", async ({
  page,
  platform,
  baseURL,
}) => {
  await signedIn(page, platform, baseURL!);
  const owner = await createAccount(platform);
  const open = await restAs<{ server_id: string }>(platform, owner.id, '/create_server', { name: 'Open Doors', type: 'public' });
  const closed = await restAs<{ server_id: string }>(platform, owner.id, '/create_server', { name: 'Closed Doors', type: 'private' });

  await page.goto(`/servers/${open.server_id}`);
  await expect(page.getByTestId('channel-welcome')).toContainText('Welcome to Open Doors!');
  await expect(page).toHaveURL(new RegExp(`/servers/${open.server_id}$`));

  await page.goto(`/servers/${closed.server_id}`);
  await expect(page).toHaveURL(/\/dashboard$/);
});
