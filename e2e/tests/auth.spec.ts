import type { BrowserContext, Page } from '@playwright/test';
import { totp } from '../../testserver/src/auth/totp';
import type { PlatformServer } from '../../testserver/src/server';
import {
  call,
  createAccount,
  openAuthProbe,
  revocations,
  revokeSession,
  scriptRefresh,
  sessionsOf,
  waitReady,
} from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { forgetReceived, received } from '../lib/platform';
import type { StaticServer } from '../../testserver/src/staticServer';

async function refreshRequests(platform: PlatformServer) {
  return (await received(platform)).filter((r) => r.path === '/api/auth/refresh');
}

/** The page opened and signed in as a new account. */
async function signInNewAccount(page: Page, probes: StaticServer, platform: PlatformServer) {
  const account = await createAccount(platform);
  await openAuthProbe(page, probes, platform);
  await call(page, 'login', account.email, account.password);
  return account;
}

/** Two tabs of one profile: the first signs in, the second opens after it. */
async function twoTabs(context: BrowserContext, probes: StaticServer, platform: PlatformServer) {
  const first = await context.newPage();
  const account = await signInNewAccount(first, probes, platform);
  const second = await context.newPage();
  await openAuthProbe(second, probes, platform);
  return { account, first, second };
}

test('signs in, and a reload stays signed in through the rotated refresh token', async ({
  page,
  probes,
  platform,
}) => {
  const account = await createAccount(platform);
  await openAuthProbe(page, probes, platform);
  await expect(page.locator('#status')).toHaveText('signed out');

  expect(await call(page, 'login', account.email, account.password)).toBe(true);
  await expect(page.locator('#status')).toHaveText(`signed in as ${account.username}`);
  const before = await call(page, 'state');
  expect(before.refreshToken).toBeTruthy();
  expect(await page.evaluate(() => document.cookie)).toContain('vornel_jwt=1');

  await forgetReceived(platform);
  await page.reload();
  await waitReady(page);
  await expect(page.locator('#status')).toHaveText(`signed in as ${account.username}`);
  const after = await call(page, 'state');
  expect(after.userId).toBe(account.id);
  expect(after.sessionId).toBe(before.sessionId);
  expect(after.refreshToken).not.toBe(before.refreshToken);
  expect((await refreshRequests(platform)).map((r) => r.status)).toEqual([200]);
  expect(await call(page, 'ownProfile')).toBe('ok');
});

test('signs in with a one-time code', async ({ page, probes, platform }) => {
  const account = await createAccount(platform, { totp: true });
  await openAuthProbe(page, probes, platform);
  expect(await call(page, 'login', account.email, account.password)).toMatchObject({
    requires2FA: true,
    error: '2FA verification required',
  });
  await expect(page.locator('#status')).toHaveText('signed out');
  const code = totp(account.totpSecret!, Date.now());
  expect(await call(page, 'completeMFALogin', account.email, account.password, code)).toBe(true);
  expect(await call(page, 'state')).toMatchObject({ isAuthenticated: true, mfa: true });
});

test("two tabs share one rotation: the second takes the first one's fresh token", async ({
  context,
  probes,
  platform,
}) => {
  const { account, first, second } = await twoTabs(context, probes, platform);
  await expect(second.locator('#status')).toHaveText(`signed in as ${account.username}`);

  await forgetReceived(platform);
  const fresh = await call(first, 'refresh');
  expect(fresh).toBeTruthy();
  await expect.poll(async () => (await call(second, 'state')).jwt).toBe(fresh);
  expect(await call(second, 'refresh')).toBe(fresh);
  expect((await refreshRequests(platform)).map((r) => r.status)).toEqual([200]);
  expect((await call(second, 'state')).refreshToken).toBe((await call(first, 'state')).refreshToken);
  expect(await call(second, 'ownProfile')).toBe('ok');
});

test('a definitive refresh rejection signs both tabs out', async ({
  context,
  probes,
  platform,
}) => {
  const { first, second } = await twoTabs(context, probes, platform);

  await scriptRefresh(platform, { status: 401, error: 'INVALID_REFRESH_TOKEN' });
  expect(await call(first, 'refresh')).toBeNull();
  for (const page of [first, second])
    await expect(page.locator('#status')).toHaveText('signed out');
  expect(await revocations(first)).toEqual(['INVALID_REFRESH_TOKEN']);
  expect(await revocations(second)).toEqual(['peer tab logged out']);
  expect((await call(second, 'state')).refreshToken).toBeNull();
});

test('a transient refresh failure keeps the session', async ({ page, probes, platform }) => {
  await signInNewAccount(page, probes, platform);
  const held = await call(page, 'state');
  await scriptRefresh(platform, { status: 503, body: 'empty' });
  expect(await call(page, 'refresh')).toBeNull();
  expect(await call(page, 'state')).toMatchObject({
    isAuthenticated: true,
    refreshToken: held.refreshToken,
    jwt: held.jwt,
  });
});

test('a session revoked on the server signs the tab out at its next request', async ({
  page,
  probes,
  platform,
}) => {
  await signInNewAccount(page, probes, platform);
  expect(await call(page, 'ownProfile')).toBe('ok');

  const { sessionId } = await call(page, 'state');
  await revokeSession(platform, sessionId!);
  expect(await call(page, 'ownProfile')).toBe('Invalid or expired token');
  await expect(page.locator('#status')).toHaveText('signed out');
  expect(await revocations(page)).toEqual(['SESSION_REVOKED']);
  expect((await call(page, 'state')).refreshToken).toBeNull();
});

test('logout ends the server session and signs the other tab out', async ({
  context,
  probes,
  platform,
}) => {
  const { account, first, second } = await twoTabs(context, probes, platform);

  await call(first, 'logout');
  for (const page of [first, second])
    await expect(page.locator('#status')).toHaveText('signed out');
  expect(await sessionsOf(platform, account.id)).toMatchObject([{ revoked: true }]);
  await second.reload();
  await waitReady(second);
  await expect(second.locator('#status')).toHaveText('signed out');
});
