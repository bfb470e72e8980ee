// The message views on a seeded channel: date dividers and groups, every message action from the
// menu and from the keyboard, and marking unread through the gateway and back.
import type { Page } from '@playwright/test';
import { expect, test } from '../lib/fixtures';
import { getAs, storedMessages } from '../lib/platform';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';
import { seedTimeline, SCRIPT, type SeededTimeline } from '../lib/timeline';

const call = probeCalls('timelineProbe');
const timelinePage: SigningInPage = { name: 'timelineProbe', signedIn: (page) => call(page, 'connected') };

let seeded: SeededTimeline;

// The whole history fits, so no click has to scroll first: any scrolling closes the message menu,
// and a scroll that a click starts could land after the menu opened.
test.use({ viewport: { width: 1280, height: 1400 } });

test.beforeEach(async ({ page, context, probes, platform }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: probes.url });
  seeded = await seedTimeline(platform);
  await openSignedIn(page, probes, platform, seeded.owner, timelinePage);
  await call(page, 'open', seeded.channelId, seeded.serverId);
  await expect(page.locator('[data-message-id]')).toHaveCount(SCRIPT.length);
});

const row = (page: Page, index: number) => page.locator(`[data-message-id="${seeded.ids[index]}"]`);
const menu = (page: Page) => page.getByRole('menu', { name: 'Message actions' });
const clipboard = (page: Page) => page.evaluate(() => navigator.clipboard.readText());

async function choose(page: Page, index: number, item: string) {
  await row(page, index).click({ button: 'right', position: { x: 60, y: 8 } });
  await menu(page).getByRole('menuitem', { name: item, exact: true }).click();
  await expect(menu(page)).toHaveCount(0);
}

test('three days under their dividers; runs split by sender, by more than five minutes and by a join', async ({ page }) => {
  const dividers = page.getByRole('separator');
  await expect(dividers).toHaveCount(3);
  await expect(dividers.nth(1)).toHaveAccessibleName('Yesterday');
  await expect(dividers.nth(2)).toHaveAccessibleName('Today');
  const groups = page.locator('.message-group');
  // Bo ×2 (4 min apart), Bo again 7 min later, Ana; the join row; Bo ×3; Ana ×2, Bo ×2.
  const sizes = await groups.evaluateAll((sections) => sections.map((section) => section.querySelectorAll('[data-message-id]').length));
  expect(sizes).toEqual([2, 1, 1, 3, 2, 2]);
  await expect(page.getByRole('note').and(row(page, 4))).toHaveText(/Bo Lindqvist joined the server\./);
  await expect(groups.first().getByRole('button', { name: 'Bo Lindqvist', exact: true })).toBeVisible();
  await expect(groups.nth(2).getByText('Owner')).toBeVisible();
});

test('every menu action does its work and closes the menu', async ({ page, platform, probes }) => {
  await choose(page, 1, 'Reply');
  await expect(page.getByRole('status').filter({ hasText: 'Replying to Bo Lindqvist' })).toBeVisible();

  await choose(page, 1, 'Copy Message');
  expect(await clipboard(page)).toBe(SCRIPT[1]!.content);
  await expect(page.getByText('Copied to clipboard')).toBeVisible();

  await choose(page, 1, 'Copy Message Link');
  expect(await clipboard(page)).toBe(`${probes.url}/servers/${seeded.serverId}/channels/${seeded.channelId}?msg=${seeded.ids[1]}`);
  await expect(page.getByText('Link copied')).toBeVisible();

  // The pin store, saving and reports are later features: the composition root stands in.
  // (Forwarding opens its dialog, which the channel view's suite drives.)
  for (const item of ['Pin Message', 'Save Message', 'Report Message']) await choose(page, 1, item);
  expect(await call(page, 'notBuilt')).toEqual(expect.arrayContaining(['Pin store', 'Saved messages', 'Report dialog']));

  await choose(page, 8, 'Edit Message');
  await page.getByLabel('Editing message').fill('Scrim is on for Sunday at 18:00.');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(row(page, 8)).toContainText('Sunday');
  await expect(row(page, 8)).toContainText('(edited just now)');
  await expect.poll(async () => (await storedMessages(platform, seeded.channelId)).find((m) => m.id === seeded.ids[8])?.content).toBe('Scrim is on for Sunday at 18:00.');

  await choose(page, 2, 'Delete Message');
  await expect(row(page, 2)).toHaveCount(0);
  await expect.poll(async () => (await storedMessages(platform, seeded.channelId)).some((m) => m.id === seeded.ids[2])).toBe(false);

  await choose(page, 5, 'Select Messages');
  await row(page, 5).click();
  await row(page, 7).click({ modifiers: ['Shift'] });
  await expect(page.getByRole('checkbox', { name: 'Select message', checked: true })).toHaveCount(3);
});

test('the same actions from the keyboard: the menu on the focused message, arrows and Enter; the toolbar by Tab', async ({ page, probes, platform }) => {
  const requested: string[] = [];
  page.on('request', (request) => requested.push(request.url()));
  await row(page, 1).focus();
  await page.keyboard.press('Shift+F10');
  await expect(menu(page)).toBeVisible();
  await expect(menu(page).getByRole('menuitem', { name: 'Reply' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(menu(page)).toHaveCount(0);
  expect(await clipboard(page)).toBe(SCRIPT[1]!.content);
  await expect(row(page, 1)).toBeFocused();

  await page.keyboard.press('ContextMenu');
  await page.keyboard.press('ArrowUp');
  await expect(menu(page).getByRole('menuitem', { name: 'Delete Message' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(menu(page)).toHaveCount(0);

  // Tab from the message reaches its toolbar: Reply, then Add Reaction opens the picker.
  await expect(row(page, 1)).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(row(page, 1).getByRole('button', { name: 'Reply' })).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(row(page, 1).getByRole('button', { name: 'Add Reaction' })).toBeFocused();
  await page.keyboard.press('Enter');
  const picker = page.getByRole('dialog', { name: 'Choose a reaction' });
  // The picker's search takes the focus; the arrows reach the first match and Enter reacts.
  const search = picker.getByRole('textbox');
  await expect(search).toBeFocused();
  await page.keyboard.type('thumbs up');
  await expect(picker.locator('button[data-unified="1f44d"]')).toBeVisible();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(picker).toHaveCount(0);
  await expect.poll(async () => (await call(page, 'view')).reactions[seeded.ids[1]!]).toEqual({ '👍': 1 });
  // The picker draws the system's emoji: nothing came from outside the page and the platform server.
  expect(requested.filter((url) => !url.startsWith(probes.url) && !url.startsWith(platform.url))).toEqual([]);
});

test('marking unread from a message goes to the platform server and comes back through the gateway', async ({ page, platform }) => {
  const from = 9;
  await choose(page, from, 'Mark as Unread');
  const after = SCRIPT.length - from;
  await expect.poll(async () => call(page, 'view')).toMatchObject({ manualUnread: true, unreadCount: after });
  const server = await getAs(platform, seeded.owner.id, `/api/unread/channel/${seeded.channelId}`);
  expect(await server.json()).toEqual({ count: after });
});
