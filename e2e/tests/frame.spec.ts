// The frame around signed-in pages: the rail, the home sidebar, the drawer, drag data, panel
// widths and the phone layout, in Chromium against the local platform server.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { pointAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';

test.beforeEach(async ({ context, platform }) => pointAt(context, () => platform));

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
  await page.screenshot({ path: '/tmp/frameshots/dashboard.png' });
  await expect(page.getByTestId('rail-servers').locator('[data-server-id]')).toHaveCount(0);
  await page.getByRole('button', { name: 'Saved Messages' }).click();
  await expect(page).toHaveURL(/\/saved-messages$/);
  await expect(page.getByRole('heading', { name: 'Saved Messages' })).toBeVisible();
});
