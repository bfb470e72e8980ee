import { pointAt, seedStoredSession, setGate } from '../lib/app';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';

test.beforeEach(async ({ context, platform }) => pointAt(context, () => platform));

const focusedName = (page: import('@playwright/test').Page) =>
  page.evaluate(() => {
    const element = document.activeElement as HTMLInputElement | HTMLButtonElement | null;
    return element ? `${element.tagName.toLowerCase()}:${element.getAttribute('name') ?? element.textContent}` : '';
  });

test('signs in with the keyboard alone: Email, Password, Sign in, and Enter submits', async ({ page, platform }) => {
  const account = await createAccount(platform);
  await page.goto('/login');
  await expect.poll(() => focusedName(page)).toBe('input:email');
  await page.keyboard.type(account.email);
  await page.keyboard.press('Tab');
  await expect.poll(() => focusedName(page)).toBe('input:password');
  await page.keyboard.type(account.password);
  await page.keyboard.press('Tab');
  await expect.poll(() => focusedName(page)).toBe('button:Sign in');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  await expect.poll(() => new URL(page.url()).pathname).toBe('/dashboard');
});

test('a live validation message does not move the next field, and the registered address reaches the sign-in form', async ({
  page,
}) => {
  await page.goto('/register');
  const username = page.getByPlaceholder('pick-a-handle');
  const email = page.getByLabel('Email');
  const password = page.getByLabel('Password');
  const before = { email: await email.boundingBox(), password: await password.boundingBox() };
  await username.fill(`steady_${Date.now().toString(36)}`);
  await expect(page.getByText('Username is available')).toBeVisible();
  await email.fill('ana+x@example.com');
  await expect(page.getByText('Email addresses with "+" are not allowed')).toBeVisible();
  expect({ email: await email.boundingBox(), password: await password.boundingBox() }).toEqual(before);

  const address = `carried_${Date.now().toString(36)}@example.com`;
  await email.fill(address);
  await expect(page.getByText('Email addresses with "+" are not allowed')).toHaveCount(0);
  await password.fill('long enough pw');
  await page.getByRole('button', { name: 'Create account' }).click();
  await expect.poll(() => new URL(page.url()).pathname).toBe('/login');
  await expect(page.getByLabel('Email')).toHaveValue(address);
  await expect(page.getByLabel('Password')).toBeFocused();
});

const rootState = (page: import('@playwright/test').Page) =>
  page.evaluate(() => ({
    dark: document.documentElement.classList.contains('dark'),
    theme: document.documentElement.dataset.theme ?? null,
    background: getComputedStyle(document.body).backgroundColor,
  }));

test('onboarding switches between light and dark, and the choice survives a reload', async ({
  page,
  platform,
  baseURL,
}) => {
  const userId = await seedStoredSession(page, platform, baseURL!);
  await setGate(platform, userId, 'onboarding_incomplete');
  await page.goto('/');
  await page.getByRole('button', { name: 'Skip for now' }).click();
  const light = page.getByRole('button', { name: /^Light/ });
  const dark = page.getByRole('button', { name: /^Dark/ });
  await expect(dark).toHaveAttribute('aria-pressed', 'true');
  await light.click();
  await expect(light).toHaveAttribute('aria-pressed', 'true');
  await expect(light).toContainText('ACTIVE');
  await expect.poll(() => rootState(page)).toEqual({ dark: false, theme: 'light', background: 'rgb(250, 245, 247)' });

  await page.reload();
  await expect.poll(() => rootState(page)).toEqual({ dark: false, theme: 'light', background: 'rgb(250, 245, 247)' });
  await page.getByRole('button', { name: 'Skip for now' }).click();
  await expect(page.getByRole('button', { name: /^Light/ })).toHaveAttribute('aria-pressed', 'true');
  await page.getByRole('button', { name: /^Dark/ }).click();
  await page.reload();
  await expect.poll(() => rootState(page)).toEqual({ dark: true, theme: null, background: 'rgb(26, 26, 28)' });
});

test('a saved theme is applied at boot with its derived keys on the root element', async ({ page, context }) => {
  await context.addInitScript(() =>
    localStorage.setItem(
      'vornel_active_theme',
      JSON.stringify({ themeId: 't1', colors: { accent_color: '#00ff00', secondary_color: '#334455' } }),
    ),
  );
  await page.goto('/login');
  const properties = () =>
    page.evaluate(() =>
      Object.fromEntries(
        ['--theme-accent', '--theme-accent-hover', '--theme-accent-muted', '--theme-bg-hover', '--theme-bg-input'].map(
          (name) => [name, document.documentElement.style.getPropertyValue(name)],
        ),
      ),
    );
  await expect.poll(properties).toEqual({
    '--theme-accent': '#00ff00',
    '--theme-accent-hover': 'color-mix(in oklch, #00ff00, white 15%)',
    '--theme-accent-muted': 'color-mix(in oklch, #00ff00 15%, transparent)',
    '--theme-bg-hover': 'color-mix(in oklch, #334455, white 10%)',
    '--theme-bg-input': 'color-mix(in oklch, #334455, white 15%)',
  });
  // The sign-in button is drawn in the theme's accent.
  await expect(page.getByRole('button', { name: 'Sign in', exact: true })).toHaveCSS(
    'background-color',
    'rgb(0, 255, 0)',
  );
});
