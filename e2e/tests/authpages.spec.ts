import { totp } from '../../testserver/src/auth/totp';
import { pointAt, seedStoredSession, setGate } from '../lib/app';
import { authControl, createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';

test.beforeEach(async ({ context, platform }) => pointAt(context, platform));

const pathOf = (url: string) => {
  const parsed = new URL(url);
  return parsed.pathname + parsed.search;
};

async function signIn(page: import('@playwright/test').Page, email: string, password: string) {
  await page.getByLabel('Email').fill(email);
  await page.locator('input[name="password"]').fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

test('register, open the mailed link, sign in and reach the dashboard', async ({ page, platform }) => {
  const name = `newbie_${Date.now().toString(36)}`;
  const email = `${name}@example.com`;
  await page.goto('/register');
  await page.getByPlaceholder('What should we call you?').fill('Newbie');
  await page.getByPlaceholder('pick-a-handle').fill(name);
  await expect(page.getByText('Username is available')).toBeVisible();
  await page.getByLabel('Email').fill(email);
  await page.locator('input[name="password"]').fill('short');
  await expect(page.getByText('3 more characters needed')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Create account' })).toBeDisabled();
  await page.locator('input[name="password"]').fill('long enough pw');
  await page.getByRole('button', { name: 'Create account' }).click();

  await expect.poll(() => pathOf(page.url())).toBe('/login');
  await expect(page.getByText('Check your email to verify your account')).toBeVisible();
  await signIn(page, email, 'long enough pw');
  await expect(page.getByText('Verify your email to continue')).toBeVisible();

  const { mails } = await authControl<{ mails: { path: string }[] }>(
    platform,
    `outbox?to=${encodeURIComponent(email)}`,
  );
  await page.goto(mails.at(-1)!.path);
  await expect(page.getByRole('heading', { name: 'Email Verified!' })).toBeVisible();
  await expect.poll(() => pathOf(page.url()), { timeout: 6_000 }).toBe('/login');
  await expect(page.getByText('Email verified! Please log in.')).toBeVisible();
  await signIn(page, email, 'long enough pw');
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
});

test('registration refuses a "+" address and a disposable domain before any request', async ({ page }) => {
  await page.goto('/register');
  const requests: string[] = [];
  page.on('request', (request) => requests.push(request.url()));
  for (const [email, reason] of <const>[
    ['ana+x@example.com', 'Email addresses with "+" are not allowed'],
    ['ana@mailinator.com', 'Disposable or temporary emails are not allowed'],
  ]) {
    await page.getByLabel('Email').fill(email);
    await expect(page.getByText(reason)).toBeVisible();
  }
  expect(requests.filter((url) => url.includes('/api/auth/'))).toEqual([]);
});

test('signs in with an authenticator code, then with a backup code once', async ({ page, platform }) => {
  const made = await authControl<{
    user: { email: string };
    totpSecret: string;
    backupCodes: string[];
  }>(platform, 'users', {
    username: `mfa_${Date.now().toString(36)}`,
    password: 'correct horse battery',
    totp: true,
  });
  const { user } = made;
  const [backup] = made.backupCodes;

  await page.goto('/login');
  await signIn(page, user.email, 'correct horse battery');
  await expect(page.getByRole('heading', { name: "Verify it's you." })).toBeVisible();
  const field = page.getByLabel('Authenticator Code');
  await field.fill('12a345');
  await expect(field).toHaveValue('12345');
  await expect(page.getByRole('button', { name: 'Verify', exact: true })).toBeDisabled();
  await field.fill(totp(made.totpSecret, Date.now()));
  await page.getByRole('button', { name: 'Verify', exact: true }).click();
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');

  await page.evaluate(() => localStorage.clear());
  await page.goto('/login');
  await signIn(page, user.email, 'correct horse battery');
  await page.getByRole('button', { name: 'Lost your authenticator? Use a backup code' }).click();
  await page.getByLabel('Backup Code').fill(backup!.toLowerCase());
  await expect(page.getByLabel('Backup Code')).toHaveValue(backup!);
  await page.getByRole('button', { name: 'Verify', exact: true }).click();
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
});

test('an account pending deletion is restored from the sign-in page', async ({ page, platform }) => {
  const account = await createAccount(platform);
  const { accessToken } = await loginOverRest(platform, account);
  const deleted = await fetch(`${platform.url}/api/users/me/delete`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${accessToken}` },
    body: JSON.stringify({ currentPassword: account.password, reason: 'test' }),
  });
  expect(deleted.status).toBe(200);

  await page.goto('/login');
  await signIn(page, account.email, account.password);
  await expect(page.getByRole('heading', { name: 'Your account is pending deletion' })).toBeVisible();
  await page.getByRole('button', { name: 'Keep deletion' }).click();
  await signIn(page, account.email, account.password);
  await page.getByRole('button', { name: 'Restore account' }).click();
  await expect(page.getByText('Account restored. Welcome back.')).toBeVisible();
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
});

for (const hostile of ['//evil.example/x', '/\\evil.example', 'https://evil.example/']) {
  test(`return_to ${hostile} is refused after sign-in`, async ({ page, platform }) => {
    const account = await createAccount(platform);
    await page.goto(`/login?return_to=${encodeURIComponent(hostile)}`);
    await expect(page.getByText('Redirected from an OAuth application')).toBeVisible();
    await signIn(page, account.email, account.password);
    await expect(page.getByText('Redirect blocked: untrusted destination')).toBeVisible();
    await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
  });
}

test('an OAuth2 request signs in, hands off with the token and comes back with a code', async ({
  page,
  platform,
  baseURL,
}) => {
  const account = await createAccount(platform);
  const redirectUri = `${baseURL}/oauth2/callback`;
  await authControl(platform, 'oauth2-clients', { clientId: 'app-1', redirectUris: [redirectUri] });
  const query = `client_id=app-1&response_type=code&redirect_uri=${encodeURIComponent(redirectUri)}&state=xyz`;

  await page.goto(`/oauth2/authorize?${query}`);
  await expect.poll(() => pathOf(page.url())).toBe(
    `/login?return_to=${encodeURIComponent(`/oauth2/authorize?${query}`)}`,
  );
  await signIn(page, account.email, account.password);
  await expect(page.getByText('Redirecting to authorization...')).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Authorization Complete' })).toBeVisible({ timeout: 8_000 });
  await expect(page.getByTestId('oauth-code')).toHaveText(/^[0-9a-f]{32}$/);
  await expect(page.getByText('State: xyz')).toBeVisible();
  expect(new URL(page.url()).searchParams.get('jwt')).toBeNull();
});

test('response_type token is refused', async ({ page }) => {
  await page.goto('/oauth2/authorize?client_id=a&redirect_uri=http%3A%2F%2F127.0.0.1%2Fcb&response_type=token');
  await expect(page.getByText('Invalid authorization request')).toBeVisible();
});

test('onboarding completes and the reload opens the app', async ({ page, platform, baseURL }) => {
  const userId = await seedStoredSession(page, platform, baseURL!);
  await setGate(platform, userId, 'onboarding_incomplete');
  await page.goto('/dashboard');
  await expect(page.getByText('STEP 01 / 02')).toBeVisible();
  await expect(page.getByText('No community packs yet.')).toBeVisible();
  await page.getByRole('button', { name: 'Skip for now' }).click();
  await expect(page.getByText('STEP 02 / 02')).toBeVisible();
  await page.getByRole('button', { name: 'Step inside' }).click();
  await expect(page.locator('.gate')).toHaveCount(0);
  await expect(page.getByText('STEP 02 / 02')).toHaveCount(0);
  await expect.poll(() => pathOf(page.url())).toBe('/dashboard');
});

test('the review page of a disabled account never polls', async ({ page, platform, baseURL }) => {
  const userId = await seedStoredSession(page, platform, baseURL!);
  await setGate(platform, userId, 'account_disabled');
  await page.clock.install();
  await page.goto('/dashboard');
  await expect(page.getByRole('heading', { name: 'Account Disabled' })).toBeVisible();
  const statusCalls: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/api/auth/status')) statusCalls.push(request.url());
  });
  await page.clock.runFor(60_000);
  expect(statusCalls).toEqual([]);
  await expect(page.getByRole('button', { name: 'Check Again' })).toHaveCount(0);
});
