import { totp } from '../../testserver/src/auth/totp';
import {
  createAccount,
  openAuthProbe,
  probe,
  revokeSession,
  scriptRefresh,
  sessionsOf,
  waitReady,
} from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { forgetReceived, received } from '../lib/platform';

async function refreshRequests(platform: Parameters<typeof received>[0]) {
  return (await received(platform)).filter((r) => r.path === '/api/auth/refresh');
}

test('signs in, and a reload stays signed in through the rotated refresh token', async ({
  page,
  authProbe,
  platform,
}) => {
  const account = await createAccount(platform);
  await openAuthProbe(page, authProbe.url, platform);
  await expect(page.locator('#status')).toHaveText('signed out');

  expect(await probe.login(page, account.email, account.password)).toBe(true);
  await expect(page.locator('#status')).toHaveText(`signed in as ${account.username}`);
  const before = await probe.state(page);
  expect(before.refreshToken).toBeTruthy();
  expect(await page.evaluate(() => document.cookie)).toContain('vornel_jwt=1');

  await forgetReceived(platform);
  await page.reload();
  await waitReady(page);
  await expect(page.locator('#status')).toHaveText(`signed in as ${account.username}`);
  const after = await probe.state(page);
  expect(after.userId).toBe(account.id);
  expect(after.sessionId).toBe(before.sessionId);
  expect(after.refreshToken).not.toBe(before.refreshToken);
  expect((await refreshRequests(platform)).map((r) => r.status)).toEqual([200]);
  expect(await probe.ownProfile(page)).toBe('ok');
});

test('signs in with a one-time code', async ({ page, authProbe, platform }) => {
  const account = await createAccount(platform, { totp: true });
  await openAuthProbe(page, authProbe.url, platform);
  expect(await probe.login(page, account.email, account.password)).toMatchObject({
    requires2FA: true,
    error: '2FA verification required',
  });
  await expect(page.locator('#status')).toHaveText('signed out');
  const code = totp(account.totpSecret!, Date.now());
  expect(await probe.completeMFALogin(page, account.email, account.password, code)).toBe(true);
  expect(await probe.state(page)).toMatchObject({ isAuthenticated: true, mfa: true });
});

test("two tabs share one rotation: the second takes the first one's fresh token", async ({
  context,
  authProbe,
  platform,
}) => {
  const account = await createAccount(platform);
  const first = await context.newPage();
  await openAuthProbe(first, authProbe.url, platform);
  await probe.login(first, account.email, account.password);
  const second = await context.newPage();
  await openAuthProbe(second, authProbe.url, platform);
  await expect(second.locator('#status')).toHaveText(`signed in as ${account.username}`);

  await forgetReceived(platform);
  const fresh = await probe.refresh(first);
  expect(fresh).toBeTruthy();
  await expect.poll(async () => (await probe.state(second)).jwt).toBe(fresh);
  expect(await probe.refresh(second)).toBe(fresh);
  expect((await refreshRequests(platform)).map((r) => r.status)).toEqual([200]);
  expect((await probe.state(second)).refreshToken).toBe((await probe.state(first)).refreshToken);
  expect(await probe.ownProfile(second)).toBe('ok');
});

test('a definitive refresh rejection signs both tabs out', async ({
  context,
  authProbe,
  platform,
}) => {
  const account = await createAccount(platform);
  const first = await context.newPage();
  await openAuthProbe(first, authProbe.url, platform);
  await probe.login(first, account.email, account.password);
  const second = await context.newPage();
  await openAuthProbe(second, authProbe.url, platform);

  await scriptRefresh(platform, { status: 401, error: 'INVALID_REFRESH_TOKEN' });
  expect(await probe.refresh(first)).toBeNull();
  for (const page of [first, second])
    await expect(page.locator('#status')).toHaveText('signed out');
  expect(await probe.revocations(first)).toEqual(['INVALID_REFRESH_TOKEN']);
  expect(await probe.revocations(second)).toEqual(['peer tab logged out']);
  expect((await probe.state(second)).refreshToken).toBeNull();
});

test('a transient refresh failure keeps the session', async ({ page, authProbe, platform }) => {
  const account = await createAccount(platform);
  await openAuthProbe(page, authProbe.url, platform);
  await probe.login(page, account.email, account.password);
  const held = await probe.state(page);
  await scriptRefresh(platform, { status: 503, body: 'empty' });
  expect(await probe.refresh(page)).toBeNull();
  expect(await probe.state(page)).toMatchObject({
    isAuthenticated: true,
    refreshToken: held.refreshToken,
    jwt: held.jwt,
  });
});

test('a session revoked on the server signs the tab out at its next request', async ({
  page,
  authProbe,
  platform,
}) => {
  const account = await createAccount(platform);
  await openAuthProbe(page, authProbe.url, platform);
  await probe.login(page, account.email, account.password);
  expect(await probe.ownProfile(page)).toBe('ok');

  const { sessionId } = await probe.state(page);
  await revokeSession(platform, sessionId!);
  expect(await probe.ownProfile(page)).toBe('Invalid or expired token');
  await expect(page.locator('#status')).toHaveText('signed out');
  expect(await probe.revocations(page)).toEqual(['SESSION_REVOKED']);
  expect((await probe.state(page)).refreshToken).toBeNull();
});

test('logout ends the server session and signs the other tab out', async ({
  context,
  authProbe,
  platform,
}) => {
  const account = await createAccount(platform);
  const first = await context.newPage();
  await openAuthProbe(first, authProbe.url, platform);
  await probe.login(first, account.email, account.password);
  const second = await context.newPage();
  await openAuthProbe(second, authProbe.url, platform);

  await probe.logout(first);
  for (const page of [first, second])
    await expect(page.locator('#status')).toHaveText('signed out');
  expect(await sessionsOf(platform, account.id)).toMatchObject([{ revoked: true }]);
  await second.reload();
  await waitReady(second);
  await expect(second.locator('#status')).toHaveText('signed out');
});
