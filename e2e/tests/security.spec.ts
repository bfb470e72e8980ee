// The security side of the settings page in Chromium against the local platform server: the
// second factor enrolled from the QR code's secret, used to sign in and removed with a backup
// code; a session revoked from another browser signs that browser out at once; and account
// deletion refused while the account owns a server, then scheduled and undone from the sign-in page.
import type { BrowserContext, Page } from '@playwright/test';
import { totp } from '../../testserver/src/auth/totp';
import type { PlatformServer } from '../../testserver/src/server';
import { pointGatewayAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest, sessionsOf } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { getAs, restAs } from '../lib/platform';

test.beforeEach(async ({ context, platform }) => pointGatewayAt(context, () => platform));

type Account = Awaited<ReturnType<typeof createAccount>>;

async function storeSession(page: Page, platform: PlatformServer, baseURL: string, account: Account) {
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, { vornel_refresh_token: refreshToken, vornel_session_id: sessionId });
}

async function openTab(page: Page, tab: string) {
  await page.goto('/dashboard');
  const panel = page.getByRole('region', { name: 'User panel' });
  await expect(panel).toBeVisible();
  await panel.getByRole('button', { name: 'Settings', exact: true }).click();
  await expect(page).toHaveURL(/\/settings$/);
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: tab, exact: true }).click();
  await expect(page.getByRole('heading', { name: tab, level: 1 })).toBeVisible();
}

async function signInOnPage(page: Page, account: Account) {
  await page.getByLabel('Email').fill(account.email);
  await page.locator('input[name="password"]').fill(account.password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

const pathOf = (page: Page) => new URL(page.url()).pathname;

test('enrols two-factor from the QR code, signs in with it, and removes it with a backup code', async ({ page, platform, baseURL }) => {
  const account = await createAccount(platform);
  await storeSession(page, platform, baseURL!, account);
  await openTab(page, 'Password & Security');
  const box = page.getByRole('region', { name: 'Two-Factor Authentication' });
  await expect(box.getByText('Disabled', { exact: true })).toBeVisible();
  await box.getByRole('button', { name: 'Enable 2FA' }).click();

  const qr = box.getByRole('img', { name: 'QR code for your authenticator app' });
  await expect(qr).toHaveAttribute('src', /^data:image\/png;base64,/);
  const secret = (await box.locator('.vn-security-secret').textContent())!.trim();
  expect(secret).toMatch(/^[A-Z2-7]{16,}$/);
  const field = box.getByLabel('Verification Code');
  await field.fill('12 34a');
  await expect(field).toHaveValue('1234');
  await expect(box.getByRole('button', { name: 'Verify & Enable' })).toBeDisabled();
  await field.fill(totp(secret, Date.now()));
  await box.getByRole('button', { name: 'Verify & Enable' }).click();

  const codesDialog = page.getByRole('dialog', { name: 'Save your recovery codes' });
  await expect(codesDialog).toBeVisible();
  const codes = (await codesDialog.locator('code').allTextContents()).map((code) => code.trim());
  expect(codes).toHaveLength(10);
  await expect(codesDialog.getByRole('button', { name: 'Done' })).toBeDisabled();
  await codesDialog.getByLabel("I've saved these codes somewhere safe.").check();
  await codesDialog.getByRole('button', { name: 'Done' }).click();
  await expect(codesDialog).toBeHidden();
  await expect(box.getByText('Enabled', { exact: true })).toBeVisible();
  await expect(box.getByText('10 codes left')).toBeVisible();

  // A fresh sign-in now asks for the code; the next time step's code is one not used yet.
  await page.getByRole('button', { name: 'Log Out' }).click();
  await expect.poll(() => pathOf(page)).toBe('/login');
  await signInOnPage(page, account);
  await page.getByLabel('Authenticator Code').fill(totp(secret, Date.now() + 30_000));
  await page.getByRole('button', { name: 'Verify', exact: true }).click();
  await expect.poll(() => pathOf(page)).toBe('/dashboard');

  await openTab(page, 'Password & Security');
  await box.getByRole('button', { name: 'Disable 2FA' }).click();
  const disable = page.getByRole('dialog', { name: 'Disable two-factor authentication' });
  await disable.getByRole('button', { name: 'Lost your authenticator? Use a backup code' }).click();
  await disable.getByLabel('Backup Code').fill(` ${codes[3]!.toLowerCase()} `);
  await expect(disable.getByLabel('Backup Code')).toHaveValue(codes[3]!);
  await disable.getByRole('button', { name: 'Disable 2FA' }).click();
  await expect(disable).toBeHidden();
  await expect(page.getByRole('status').filter({ hasText: '2FA disabled successfully!' })).toBeVisible();
  await expect(box.getByText('Disabled', { exact: true })).toBeVisible();
  const status = (await (await getAs(platform, account.id, '/api/auth/totp/status')).json()) as { enabled: boolean };
  expect(status.enabled).toBe(false);
});

test("revoking another browser's session signs it out at once with a notice", async ({ page, browser, platform, baseURL }) => {
  const account = await createAccount(platform);
  const other: BrowserContext = await browser.newContext({ baseURL });
  try {
    await pointGatewayAt(other, () => platform);
    const otherPage = await other.newPage();
    await storeSession(otherPage, platform, baseURL!, account);
    await otherPage.goto('/dashboard');
    await expect(otherPage.getByRole('region', { name: 'User panel' })).toBeVisible();

    await storeSession(page, platform, baseURL!, account);
    await openTab(page, 'Sessions');
    const list = page.getByRole('list', { name: 'Sessions' });
    await expect(list.getByRole('listitem')).toHaveCount(2);
    await expect(list.getByRole('listitem').first().getByText('Current')).toBeVisible();
    await expect(list.getByRole('listitem').first()).toContainText('Active now');
    await list.getByRole('button', { name: 'Logout this session' }).click();
    await expect(page.getByRole('status').filter({ hasText: 'Session logged out successfully' })).toBeVisible();
    await expect(list.getByRole('listitem')).toHaveCount(1);

    await expect.poll(() => pathOf(otherPage)).toBe('/login');
    await expect(
      otherPage.getByRole('status').filter({ hasText: 'You were signed out: this session was ended from another device.' }),
    ).toBeVisible();
    // This browser stays signed in until it ends every session itself.
    await expect(page.getByRole('heading', { name: 'Sessions', level: 1 })).toBeVisible();
    await page.getByRole('button', { name: 'Logout All' }).click();
    await expect.poll(() => pathOf(page)).toBe('/login');
    await expect(page.getByRole('status').filter({ hasText: 'Logged out from all sessions' })).toBeVisible();
    expect((await sessionsOf(platform, account.id)).filter((session) => !session.revoked)).toEqual([]);
  } finally {
    await other.close();
  }
});

test('deleting an account that owns a server is refused, then scheduled, then restored from sign-in', async ({ page, platform, baseURL }) => {
  const account = await createAccount(platform);
  const owned = await restAs<{ server_id: string }>(platform, account.id, '/create_server', { name: 'Keepers' });
  await storeSession(page, platform, baseURL!, account);
  await openTab(page, 'Delete Account');

  const fillDialog = async () => {
    await page.getByRole('button', { name: 'Delete account…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Delete account' });
    await dialog.getByLabel('Current password').fill(account.password);
    const submit = dialog.getByRole('button', { name: 'Delete my account' });
    await expect(submit).toBeDisabled();
    await dialog.getByLabel('Type DELETE to confirm').fill('delete ');
    await submit.click();
    return dialog;
  };
  let dialog = await fillDialog();
  await expect(dialog.getByRole('alert')).toContainText('You still own 1 server. Transfer ownership or delete each one');
  await expect(dialog.getByText('Keepers')).toBeVisible();
  await dialog.getByRole('button', { name: 'Got it' }).click();
  await expect(dialog).toBeHidden();

  await restAs(platform, account.id, '/delete_server', { server_id: owned.server_id });
  dialog = await fillDialog();
  await expect.poll(() => pathOf(page)).toBe('/login');
  await expect(page.getByText('Your account is scheduled for deletion. Sign in within 14 days to restore it.')).toBeVisible();

  await signInOnPage(page, account);
  await expect(page.getByRole('heading', { name: 'Your account is pending deletion' })).toBeVisible();
  await page.getByRole('button', { name: 'Restore account' }).click();
  await expect.poll(() => pathOf(page)).toBe('/dashboard');
  await expect(page.getByRole('region', { name: 'User panel' })).toBeVisible();
});
