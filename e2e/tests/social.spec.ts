// Friends and direct messages between two browsers against the local platform server: a request
// that arrives live, its acceptance, a first message that lands in both conversation lists, a
// block's refusal, and a second user in the same tab who sees nothing of the first.
import type { BrowserContext, Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { pointGatewayAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { restAs } from '../lib/platform';

type Account = Awaited<ReturnType<typeof createAccount>>;

test.beforeEach(async ({ context, platform }) => pointGatewayAt(context, () => platform));

async function signedIn(page: Page, platform: PlatformServer, baseURL: string, name: string): Promise<Account> {
  const account = await createAccount(platform, { name });
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, { vornel_refresh_token: refreshToken, vornel_session_id: sessionId });
  return account;
}

async function secondWindow(context: BrowserContext, platform: PlatformServer, baseURL: string, name: string) {
  await pointGatewayAt(context, () => platform);
  const page = await context.newPage();
  return { page, account: await signedIn(page, platform, baseURL, name) };
}

const conversations = (page: Page) => page.locator('.dm-list');
const field = (page: Page) => page.locator('.dm-page').getByRole('combobox');
const friendsCount = (page: Page) => page.getByRole('navigation', { name: 'Home' }).getByRole('link', { name: /Friends/ });

test('a friend request arrives live, is accepted, and the first message shows in both conversation lists', async ({
  page,
  browser,
  platform,
  baseURL,
}) => {
  const ana = await signedIn(page, platform, baseURL!, 'Ana Social');
  const other = await browser.newContext({ baseURL });
  try {
    const ben = await secondWindow(other, platform, baseURL!, 'Ben Social');
    await ben.page.goto('/dashboard');
    await expect(ben.page.getByTestId('no-conversations')).toBeVisible();

    await page.goto(`/dm/${ben.account.id}`);
    const bar = page.getByRole('status').filter({ hasText: 'is not on your friend list.' });
    await expect(bar).toContainText('Ben Social');
    await bar.getByRole('button', { name: 'Add Friend' }).click();
    await expect(page.getByText('Friend request sent to Ben Social.')).toBeVisible();

    // Live: Ben's count rises without a reload.
    await expect(friendsCount(ben.page)).toContainText('1');
    await ben.page.goto(`/dm/${ana.id}`);
    const request = ben.page.getByRole('status').filter({ hasText: 'wants to be your friend.' });
    await request.getByRole('button', { name: 'Accept' }).click();
    await expect(ben.page.getByText('Friend added')).toBeVisible();
    await expect(request).toHaveCount(0);
    await expect(page.getByText('Friend request sent to Ben Social.')).toHaveCount(0);

    await expect(page.getByText('This is the beginning of your direct message history with')).toBeVisible();
    await field(page).fill('hello Ben, first DM');
    await field(page).press('Enter');
    await expect(page.locator('[data-message-id]', { hasText: 'hello Ben, first DM' })).toHaveCount(1);
    await expect(ben.page.locator('[data-message-id]', { hasText: 'hello Ben, first DM' })).toHaveCount(1);

    await expect(conversations(page).getByRole('link', { name: /Ben Social/ })).toContainText('You: hello Ben, first DM');
    await expect(conversations(ben.page).getByRole('link', { name: /Ana Social/ })).toContainText('hello Ben, first DM');
    await expect(conversations(ben.page)).not.toContainText('You:');
  } finally {
    await other.close();
  }
});

test('a blocked user\'s message is refused with the privacy text', async ({ page, platform, baseURL }) => {
  const ana = await signedIn(page, platform, baseURL!, 'Ana Blocked');
  const cy = await createAccount(platform, { name: 'Cy Blocker' });
  await restAs(platform, cy.id, '/friends/block', { userId: ana.id });
  await page.goto(`/dm/${cy.id}`);
  // Blocked either way: no relationship bar.
  await expect(page.getByText('is not on your friend list.')).toHaveCount(0);
  await field(page).fill('let me in');
  await field(page).press('Enter');
  await expect(page.locator('.vn-toast-text')).toHaveText("This user's privacy settings don't allow direct messages from you.");
});

test('signing out and in as another user in the same tab shows nothing of the first user', async ({ page, platform, baseURL }) => {
  const ana = await signedIn(page, platform, baseURL!, 'Ana First');
  const dee = await createAccount(platform, { name: 'Dee Friend' });
  await restAs(platform, dee.id, '/friends/add', { friendId: ana.id });
  await restAs(platform, ana.id, '/friends/requests/accept', { senderId: dee.id });
  await restAs(platform, dee.id, '/send_message', { isDirect: true, receiverId: ana.id, content: 'secret for Ana' });
  await page.goto('/dashboard');
  await expect(conversations(page)).toContainText('secret for Ana');

  await page.getByRole('region', { name: 'User panel' }).getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Log Out' }).click();
  await expect(page).toHaveURL(/\/login$/);
  const eve = await createAccount(platform, { name: 'Eve Second' });
  await page.getByLabel('Email').fill(eve.email);
  await page.locator('input[name="password"]').fill(eve.password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await expect(page.getByRole('region', { name: 'User panel' })).toContainText('Eve Second');
  await expect(page.getByTestId('no-conversations')).toBeVisible();
  await expect(page.getByText('secret for Ana')).toHaveCount(0);
  await expect(page.getByText('Dee Friend')).toHaveCount(0);
  await expect(friendsCount(page)).not.toContainText(/\d/);
});
