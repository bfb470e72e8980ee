// The shell's title bar and the notification service in Chromium: behind the fake bridge, whose
// window and notification commands answer as the shell's do, and in the browser without it.
import type { Page } from '@playwright/test';
import { installFakeBridge, type FakeBridgeOptions } from '../../web/src/lib/testing/fakeBridge';
import { expect, test } from '../lib/fixtures';
import { openProbe, probeCalls } from '../lib/probe';

const sentCommands = (page: Page) =>
  page.evaluate(() =>
    window.__FAKE_BRIDGE__!.calls
      .map((call) => call.cmd)
      .filter((cmd) => /^(plugin:window\||handle_close_request$)/.test(cmd) && !cmd.startsWith('plugin:window|is_')),
  );
const windowState = (page: Page) => page.evaluate(() => ({ ...window.__FAKE_BRIDGE__!.windowState }));
const titleBar = (page: Page) => page.getByTestId('title-bar');

test.describe('the title bar behind the fake bridge', () => {
  test.beforeEach(async ({ page }) => {
    await page.addInitScript(installFakeBridge, {});
    await page.goto('/login');
    await expect(page.getByRole('button', { name: 'Sign in', exact: true })).toBeVisible();
  });

  test('sits above the signed-out page and keeps it free', async ({ page }) => {
    await expect(titleBar(page)).toBeVisible();
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('--titlebar-height'))).toBe('44px');
    const bar = (await titleBar(page).boundingBox())!;
    const page_ = (await page.locator('.auth-page').boundingBox())!;
    expect([bar.y, bar.height, page_.y]).toEqual([0, 44, 44]);
    // The page fits under the bar: the document does not scroll.
    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight <= window.innerHeight)).toBe(true);
  });

  test('minimise, maximise (by what the window is) and close call the shell', async ({ page }) => {
    const bar = titleBar(page);
    await bar.getByRole('button', { name: 'Minimize' }).click();
    await expect.poll(() => windowState(page)).toMatchObject({ minimized: true });

    // A plain window goes full screen, and back.
    await bar.getByRole('button', { name: 'Maximize' }).click();
    await expect(bar.getByRole('button', { name: 'Restore' })).toBeVisible();
    expect(await windowState(page)).toMatchObject({ fullscreen: true, maximized: false });
    await bar.getByRole('button', { name: 'Restore' }).click();
    await expect(bar.getByRole('button', { name: 'Maximize' })).toBeVisible();

    // Maximised by a double click on a drag area (the shell's own script): the button restores it.
    await page.evaluate(() => window.__DESKTOP_BRIDGE__!.invoke('plugin:window|internal_toggle_maximize'));
    await expect(bar.getByRole('button', { name: 'Restore' })).toBeVisible();
    await bar.getByRole('button', { name: 'Restore' }).click();
    await expect(bar.getByRole('button', { name: 'Maximize' })).toBeVisible();
    expect(await windowState(page)).toMatchObject({ fullscreen: false, maximized: false });

    await bar.getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => windowState(page)).toMatchObject({ visible: false });
    expect(await sentCommands(page)).toEqual([
      'plugin:window|minimize',
      'plugin:window|set_fullscreen',
      'plugin:window|set_fullscreen',
      'plugin:window|internal_toggle_maximize',
      'plugin:window|toggle_maximize',
      'handle_close_request',
    ]);
  });

  test('a held press moved on the empty space drags the window, one on a control does not; a double click maximises', async ({ page }) => {
    const bar = titleBar(page);
    expect(await bar.locator('[data-drag-region]').evaluateAll((elements) => elements.map((element) => element.className))).toEqual([
      'titlebar-strip',
      'titlebar-fill',
    ]);
    const drags = () =>
      page.evaluate(() => window.__FAKE_BRIDGE__!.calls.filter((call) => call.cmd === 'plugin:window|start_dragging').length);
    await bar.getByRole('button', { name: 'Minimize' }).click();
    await bar.getByRole('button', { name: 'Maximize' }).click();
    await bar.getByRole('button', { name: 'Restore' }).click();
    await expect(bar.getByRole('button', { name: 'Maximize' })).toBeVisible();
    expect(await drags()).toBe(0);

    const fill = (await bar.locator('.titlebar-fill').boundingBox())!;
    const pressAndMove = async (x: number, y: number) => {
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + 30, y + 10, { steps: 3 });
      await page.mouse.up();
    };
    // A click without a move is no drag.
    await page.mouse.click(fill.x + fill.width / 2, fill.y + fill.height / 2);
    expect(await drags()).toBe(0);
    await pressAndMove(fill.x + fill.width / 2, fill.y + fill.height / 2);
    await expect.poll(drags).toBe(1);
    // The top strip drags too.
    await pressAndMove(fill.x + fill.width / 2, 2);
    await expect.poll(drags).toBe(2);

    await bar.locator('.titlebar-fill').dblclick();
    await expect(bar.getByRole('button', { name: 'Restore' })).toBeVisible();
    expect(await windowState(page)).toMatchObject({ maximized: true, fullscreen: false });
  });
});

test('in the browser there is no title bar and no room kept for it', async ({ page }) => {
  await page.goto('/login');
  await expect(page.getByRole('button', { name: 'Sign in', exact: true })).toBeVisible();
  await expect(titleBar(page)).toHaveCount(0);
  expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('--titlebar-height'))).toBe('');
  expect((await page.locator('.auth-page').boundingBox())!.y).toBe(0);
});

const notify = probeCalls('notifyProbe');

test.describe('notifications in the browser', () => {
  // Records every notification the page makes, then lets Chromium show it.
  const recordNotifications = () => {
    const Real = window.Notification;
    const made: { title: string; body?: string; icon?: string; tag?: string }[] = [];
    (window as unknown as { madeNotifications: typeof made }).madeNotifications = made;
    const Recording = function (title: string, options: NotificationOptions = {}) {
      made.push({ title, body: options.body, icon: options.icon, tag: options.tag });
      return new Real(title, options);
    } as unknown as typeof Notification;
    Object.defineProperty(Recording, 'permission', { get: () => Real.permission });
    Recording.requestPermission = Real.requestPermission.bind(Real);
    window.Notification = Recording;
  };
  const made = (page: Page) => page.evaluate(() => (window as unknown as { madeNotifications: unknown[] }).madeNotifications);

  test('granted: a notification is shown with its fallbacks', async ({ page, context, probes }) => {
    await context.grantPermissions(['notifications'], { origin: probes.url });
    await page.addInitScript(recordNotifications);
    await openProbe(page, probes, 'notifyProbe');
    expect(await page.evaluate(() => window.notifyProbe!.inShell)).toBe(false);
    expect(await notify(page, 'status')).toBe('granted');
    expect(await notify(page, 'request')).toBe('granted');
    await notify(page, 'send', { title: 'Ana', body: 'Are you coming?', tag: 'dm-ana', clickable: true });
    await notify(page, 'send', { body: 'No title' });
    expect(await made(page)).toEqual([
      { title: 'Ana', body: 'Are you coming?', icon: '/favicon.ico', tag: 'dm-ana' },
      { title: 'Vornel', body: 'No title', icon: '/favicon.ico', tag: undefined },
    ]);
    expect(await notify(page, 'openSettings')).toBe(false);
  });

  test('not granted: nothing is shown', async ({ page, probes }) => {
    await page.addInitScript(recordNotifications);
    await openProbe(page, probes, 'notifyProbe');
    expect(await notify(page, 'status')).not.toBe('granted');
    await notify(page, 'send', { title: 'Ana', body: 'hi' });
    expect(await made(page)).toEqual([]);
  });
});

test.describe('notifications behind the fake bridge', () => {
  const open = async (page: Page, probes: Parameters<typeof openProbe>[1], replies: FakeBridgeOptions['replies']) => {
    await page.addInitScript(installFakeBridge, { replies });
    await openProbe(page, probes, 'notifyProbe');
    expect(await page.evaluate(() => window.notifyProbe!.inShell)).toBe(true);
  };
  const notified = (page: Page) =>
    page.evaluate(() => window.__FAKE_BRIDGE__!.calls.filter((call) => call.cmd === 'plugin:notification|notify').map((call) => call.args));

  test('permission reads as granted, and a notification carries its title and body only', async ({ page, probes }) => {
    await open(page, probes, {
      'plugin:notification|is_permission_granted': { value: true },
      'plugin:notification|notify': { value: null },
    });
    expect(await notify(page, 'status')).toBe('granted');
    await notify(page, 'send', { title: 'Ana', body: '<b>hi</b> & bye', icon: '/a.png', tag: 't', clickable: true });
    expect(await notified(page)).toEqual([{ options: { title: 'Ana', body: '<b>hi</b> & bye' } }]);
    expect(await notify(page, 'clicks')).toBe(0);
  });

  test('a failing notify is caught and logged', async ({ page, probes }) => {
    const errors: string[] = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    await open(page, probes, {
      'plugin:notification|is_permission_granted': { value: true },
      'plugin:notification|notify': { error: 'Failed to show a notification: no notification server on the session bus' },
    });
    await notify(page, 'send', { title: 'Ana', body: 'hi' });
    expect(await notified(page)).toHaveLength(1);
    await expect.poll(() => errors.join('\n')).toMatch(/\[NotificationService\] Failed to send notification: Failed to show a notification: no notification server on the session bus/);
  });
});
