// The settings page in Chromium against the local platform server: "Log Out" signs out every
// tab, a cropped avatar is redrawn small, uploaded and shown in the user panel, the e-mail change
// asks for the password, and the desktop-only tabs appear only behind the bridge.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { pointAt, seedStorage } from '../lib/app';
import { createAccount, loginOverRest } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { getAs, received } from '../lib/platform';

test.beforeEach(async ({ context, platform }) => pointAt(context, () => platform));

type Account = Awaited<ReturnType<typeof createAccount>>;

async function signIn(page: Page, platform: PlatformServer, baseURL: string): Promise<Account> {
  const account = await createAccount(platform);
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, { vornel_refresh_token: refreshToken, vornel_session_id: sessionId });
  return account;
}

async function openSettings(page: Page) {
  await page.goto('/dashboard');
  const panel = page.getByRole('region', { name: 'User panel' });
  await expect(panel).toBeVisible();
  await panel.getByRole('button', { name: 'Settings', exact: true }).click();
  await expect(page).toHaveURL(/\/settings$/);
  await expect(page.getByRole('heading', { name: 'My Account', level: 1 })).toBeVisible();
  await expect(page.getByLabel('Display Name')).not.toHaveValue('');
}

const nav = (page: Page) => page.getByRole('navigation', { name: 'Settings' });

/** A noisy JPEG of this size, drawn in the page, so that its crop is too large to send as it is. */
async function noisyJpeg(page: Page, side: number): Promise<Buffer> {
  const base64 = await page.evaluate(async (size) => {
    const canvas = document.createElement('canvas');
    canvas.width = size;
    canvas.height = size;
    const context = canvas.getContext('2d')!;
    const pixels = context.createImageData(size, size);
    for (let i = 0; i < pixels.data.length; i += 1) pixels.data[i] = i % 4 === 3 ? 255 : Math.floor(Math.random() * 256);
    context.putImageData(pixels, 0, 0);
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/jpeg', 0.75));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  }, side);
  return Buffer.from(base64, 'base64');
}

test('"Log Out" in settings returns to the sign-in page, and the other tab follows', async ({ page, context, platform, baseURL }) => {
  await signIn(page, platform, baseURL!);
  const other = await context.newPage();
  await other.goto('/dashboard');
  await expect(other.getByRole('region', { name: 'User panel' })).toBeVisible();
  await openSettings(page);

  await nav(page).getByRole('button', { name: 'Log Out' }).click();
  await expect(page).toHaveURL(/\/login$/);
  await expect(other).toHaveURL(/\/login/);
});

test('a cropped avatar is redrawn at 256 px, uploaded and shown in the user panel', async ({ page, platform, baseURL }) => {
  const me = await signIn(page, platform, baseURL!);
  await openSettings(page);
  const source = await noisyJpeg(page, 1000);
  expect(source.length).toBeLessThan(2 * 1024 * 1024);

  await page.getByTestId('avatar-input').setInputFiles({ name: 'me.jpg', mimeType: 'image/jpeg', buffer: source });
  const crop = page.getByRole('dialog', { name: 'Crop Avatar' });
  await expect(crop).toBeVisible();
  await crop.getByRole('slider', { name: 'Zoom' }).fill('1.2');
  await crop.getByRole('button', { name: 'Apply' }).click();
  await expect(crop).toBeHidden();

  await page.getByLabel('Display Name').fill('Pictured');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Profile updated successfully' })).toBeVisible();

  const upload = (await received(platform)).find((r) => r.path === '/files/upload/avatar');
  expect(upload?.status).toBe(200);
  const profile = (await (await getAs(platform, me.id, `/get_profile?userId=${me.id}`)).json()) as { avatarUrl: string; name: string };
  expect(profile.name).toBe('Pictured');
  expect(profile.avatarUrl).toContain('/files/profile/');

  await nav(page).getByRole('button', { name: 'ESC' }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
  const panelPicture = page.getByRole('region', { name: 'User panel' }).locator('.vn-panel-avatar img');
  await expect(panelPicture).toHaveAttribute('src', profile.avatarUrl);
  await expect
    .poll(() => panelPicture.evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight]))
    .toEqual([256, 256]);
});

test('a 2.5 MB avatar is refused before the crop dialog opens', async ({ page, platform, baseURL }) => {
  await signIn(page, platform, baseURL!);
  await openSettings(page);
  await page.getByTestId('avatar-input').setInputFiles({
    name: 'big.png',
    mimeType: 'image/png',
    buffer: Buffer.alloc(2.5 * 1024 * 1024, 1),
  });
  await expect(page.getByText('Image size should be less than 2MB')).toBeVisible();
  await expect(page.getByRole('dialog', { name: 'Crop Avatar' })).toHaveCount(0);
});

test('changing the e-mail saves the other fields first, then asks for the password', async ({ page, platform, baseURL }) => {
  const me = await signIn(page, platform, baseURL!);
  await openSettings(page);
  const newEmail = `changed_${me.username}@example.test`;
  await page.getByLabel('Display Name').fill('Renamed');
  await page.getByLabel('Email', { exact: true }).fill(newEmail);
  await page.getByRole('button', { name: 'Save Changes' }).click();

  const dialog = page.getByRole('dialog', { name: 'Confirm Password' });
  await expect(dialog).toBeVisible();
  const password = dialog.getByLabel('Current Password');
  await expect(password).toBeFocused();
  await expect(dialog.getByRole('button', { name: 'Confirm' })).toBeDisabled();
  // The other fields are saved before the password is given.
  const profile = (await (await getAs(platform, me.id, `/get_profile?userId=${me.id}`)).json()) as { name: string };
  expect(profile.name).toBe('Renamed');

  await password.fill('not the password');
  await password.press('Enter');
  await expect(dialog.getByText('Incorrect password. Please try again.')).toBeVisible();
  await password.fill(me.password);
  await dialog.getByRole('button', { name: 'Confirm' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Email updated successfully!' })).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(page.getByLabel('Email', { exact: true })).toHaveValue(newEmail);
  expect((await loginOverRest(platform, { email: newEmail, password: me.password })).accessToken).toBeTruthy();
  await nav(page).getByRole('button', { name: 'ESC' }).click();
  await expect(page.getByRole('region', { name: 'User panel' })).toContainText('Renamed');
});

test('cancelling the e-mail change puts the address back', async ({ page, platform, baseURL }) => {
  const me = await signIn(page, platform, baseURL!);
  await openSettings(page);
  await page.getByLabel('Email', { exact: true }).fill(`other_${me.username}@example.test`);
  await page.getByRole('button', { name: 'Save Changes' }).click();
  const dialog = page.getByRole('dialog', { name: 'Confirm Password' });
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByLabel('Email', { exact: true })).toHaveValue(me.email);
});

const shellTabs = ['Desktop Settings', 'Overlay'];

test('in the browser the desktop-only tabs are missing', async ({ page, platform, baseURL }) => {
  await signIn(page, platform, baseURL!);
  await openSettings(page);
  await expect(nav(page).getByRole('button', { name: 'Voice & Video' })).toBeVisible();
  for (const name of shellTabs) await expect(nav(page).getByRole('button', { name, exact: true })).toHaveCount(0);
});

test.describe('behind the fake bridge', () => {
  test.beforeEach(async ({ page }) => page.addInitScript(installFakeBridge, {}));

  test('the desktop-only tabs are listed and open', async ({ page, platform, baseURL }) => {
    await signIn(page, platform, baseURL!);
    await openSettings(page);
    const names = await nav(page).locator('.vn-settings-nav-item').allTextContents();
    expect(names.slice(7, 11)).toEqual(['Voice & Video', 'Desktop Settings', 'Overlay', 'Timezone']);
    for (const name of shellTabs) {
      await nav(page).getByRole('button', { name, exact: true }).click();
      await expect(page.getByRole('heading', { name, level: 1 })).toBeVisible();
    }
  });
});

const sent = (page: Page, prefix: string) =>
  page.evaluate((start) => window.__FAKE_BRIDGE__!.calls.filter((call) => call.cmd.startsWith(start)).map((call) => [call.cmd, call.args]), prefix);
const switchNamed = (page: Page, name: string) => page.getByRole('switch', { name });

test.describe('the desktop tabs behind the fake bridge', () => {
  const noTray = 
    "Couldn't create the tray icon: the desktop shows no tray icons (no StatusNotifier host on the session bus, " +
    'as on many Wayland desktops), so a window hidden to the tray could not be brought back';

  test.beforeEach(async ({ page }) =>
    page.addInitScript(installFakeBridge, {
      desktop: { autostart: true },
      replies: { hide_overlay: { value: null }, show_overlay: { value: null } },
    }),
  );

  test('Desktop Settings reads the shell, saves a change, and shows a refusal with the switch back', async ({ page, platform, baseURL }) => {
    await signIn(page, platform, baseURL!);
    await openSettings(page);
    await nav(page).getByRole('button', { name: 'Desktop Settings', exact: true }).click();
    await expect(switchNamed(page, 'Launch on Startup')).toHaveAttribute('aria-checked', 'true');
    await expect(switchNamed(page, 'Start Minimized')).toHaveAttribute('aria-checked', 'false');
    // The activity poll's commands aside, which run on every signed-in page of the shell.
    const prefReads = (await sent(page, 'get_')).filter(([cmd]) => cmd !== 'get_running_games' && cmd !== 'get_spotify_track');
    expect(prefReads).toEqual([
      ['get_autostart_enabled', undefined],
      ['get_start_minimized', undefined],
      ['get_close_to_tray', undefined],
    ]);

    await switchNamed(page, 'Start Minimized').click();
    await expect(switchNamed(page, 'Start Minimized')).toHaveAttribute('aria-checked', 'true');
    expect(await sent(page, 'set_')).toEqual([['set_start_minimized', { enabled: true }]]);

    // The shell has no tray: it refuses, and the switch stays off under the refusal's text.
    await page.evaluate((error) => window.__FAKE_BRIDGE__!.reply('set_close_to_tray', { error }), noTray);
    const tray = switchNamed(page, 'Close Button Minimizes to Tray');
    await tray.click();
    await expect(page.getByRole('alert')).toHaveText(noTray);
    await expect(tray).toHaveAttribute('aria-checked', 'false');
    await expect(tray).toBeEnabled();

    // Opened again, the page reads what the shell saved.
    await nav(page).getByRole('button', { name: 'ESC' }).click();
    await page.getByRole('region', { name: 'User panel' }).getByRole('button', { name: 'Settings', exact: true }).click();
    await nav(page).getByRole('button', { name: 'Desktop Settings', exact: true }).click();
    await expect(switchNamed(page, 'Start Minimized')).toHaveAttribute('aria-checked', 'true');
    await expect(page.getByRole('alert')).toHaveCount(0);
  });

  test('Overlay: off hides the overlay and the corners; a corner shows the overlay there', async ({ page, platform, baseURL }) => {
    await signIn(page, platform, baseURL!);
    await openSettings(page);
    await nav(page).getByRole('button', { name: 'Overlay', exact: true }).click();
    const shown = switchNamed(page, 'Show Voice Overlay');
    await expect(shown).toHaveAttribute('aria-checked', 'true');
    await expect(page.getByRole('button', { name: 'Top Right' })).toHaveAttribute('aria-pressed', 'true');

    await page.getByRole('button', { name: 'Bottom Left' }).click();
    await expect(page.getByRole('button', { name: 'Bottom Left' })).toHaveAttribute('aria-pressed', 'true');
    await shown.click();
    await expect(page.getByRole('button', { name: 'Bottom Left' })).toHaveCount(0);
    await expect.poll(() => sent(page, 'show_overlay')).toEqual([['show_overlay', { position: 'bottom-left' }]]);
    await expect.poll(() => sent(page, 'hide_overlay')).toEqual([['hide_overlay', undefined]]);
    expect(await page.evaluate(() => [localStorage.getItem('vornel-overlay-enabled'), localStorage.getItem('vornel-overlay-position')])).toEqual([
      'false',
      'bottom-left',
    ]);
    await shown.click();
    await expect(page.getByRole('button', { name: 'Bottom Left' })).toHaveAttribute('aria-pressed', 'true');
  });
});
