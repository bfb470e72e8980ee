// The run command's world outlives a restart of the platform server: a newcomer registers, confirms
// the address through the mailed link, meets onboarding, makes a server and writes in it; after a
// restart and a reload everything is there and the session is restored without signing in again.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { openDataFolder } from '../../testserver/src/db/dataFolder';
import { startPlatformServer, type PlatformServer } from '../../testserver/src/server';
import { createTokenSigner } from '../../testserver/src/tokens';
import { pointAt } from '../lib/app';
import { authControl } from '../lib/auth';
import { expect, test } from '../lib/fixtures';

type Json = Record<string, any>;

async function rest(platform: PlatformServer, token: string, path: string, body?: unknown) {
  const response = await fetch(`${platform.url}${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { Authorization: token, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as Json };
}

/** The access token of the page's next signed-in request that the server accepted. */
function nextAcceptedToken(page: Page): Promise<string> {
  return new Promise((resolve) => {
    page.on('response', async (response) => {
      const token = (await response.request().allHeaders()).authorization;
      if (token?.startsWith('Bearer ') && response.status() === 200) resolve(token);
    });
  });
}

test('register, confirm, onboard, write; restart and reload: all kept, still signed in', async ({
  page,
  context,
  baseURL,
}) => {
  const dir = mkdtempSync(join(tmpdir(), 'vornel-e2e-world-'));
  const opened = openDataFolder(join(dir, 'vornel-platform'));
  if (!opened.ok) throw new Error(opened.message);
  const { database, tokenKey } = opened.folder;
  const start = (port = 0) =>
    startPlatformServer({
      port,
      database,
      tokens: createTokenSigner(tokenKey),
      webClientUrl: baseURL!,
    });
  let platform = await start();
  try {
    await pointAt(context, () => platform);
    const email = 'newcomer@example.com';
    await page.goto('/register');
    await page.getByPlaceholder('What should we call you?').fill('Newcomer');
    await page.getByPlaceholder('pick-a-handle').fill('newcomer');
    await page.getByLabel('Email').fill(email);
    await page.locator('input[name="password"]').fill('long enough pw');
    await page.getByRole('button', { name: 'Create account' }).click();
    await expect(page.getByText('Check your email to verify your account')).toBeVisible();

    const { mails } = await authControl<{ mails: { link: string }[] }>(
      platform,
      `outbox?to=${encodeURIComponent(email)}`,
    );
    expect(mails.at(-1)!.link.startsWith(`${baseURL}/verify-email?token=`)).toBe(true);
    await page.goto(mails.at(-1)!.link);
    await expect(page.getByRole('heading', { name: 'Email Verified!' })).toBeVisible();
    await expect(page.getByText('Email verified! Please log in.')).toBeVisible({ timeout: 6_000 });
    await page.getByLabel('Email').fill(email);
    await page.locator('input[name="password"]').fill('long enough pw');
    const signedIn = nextAcceptedToken(page);
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();

    await expect(page.getByText('STEP 01 / 02')).toBeVisible();
    await page.getByRole('button', { name: 'Skip for now' }).click();
    // The end of onboarding reloads the page, whose start refreshes the session. A reload while that
    // refresh is on its way would lose the rotated token, so the restart waits until it has landed.
    const restoredAfterOnboarding = page.waitForResponse(
      (response) => response.url().endsWith('/api/auth/refresh') && response.status() === 200,
    );
    await page.getByRole('button', { name: 'Step inside' }).click();
    await expect(page.locator('.gate')).toHaveCount(0);
    await restoredAfterOnboarding;

    // No page makes servers yet: the calls go over REST with the page's own session.
    const token = await signedIn;
    const created = await rest(platform, token, '/create_server', { name: 'Kept Place' });
    expect(created.status).toBe(201);
    const serverId = created.body.server_id as string;
    const channelId = created.body.server_ready.server.defaultChannelId as string;
    const sent = await rest(platform, token, '/send_message', { channelId, content: 'still *here*' });
    expect(sent.status).toBe(200);

    const { port } = platform;
    await platform.close();
    platform = await start(port);
    const restored = nextAcceptedToken(page);
    await page.reload();
    const again = await restored;
    await expect(page.locator('.gate')).toHaveCount(0);
    await expect(page.getByText('STEP 01 / 02')).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Sign in', exact: true })).toHaveCount(0);
    expect(new URL(page.url()).pathname).not.toBe('/login');

    const invite = await rest(platform, again, `/get_invite_code?server_id=${serverId}`);
    expect(invite.body.invite_code).toBe(created.body.invite_code);
    const history = await rest(platform, again, `/api/messages/${channelId}`);
    expect(history.body.messages.map((m: Json) => m.content)).toEqual(['still *here*']);
  } finally {
    await platform.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
