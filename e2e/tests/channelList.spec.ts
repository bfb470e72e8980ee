import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { restAs, scriptFailure } from '../lib/platform';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';

const call = probeCalls('channelListProbe');
const layout = async (page: Page) => (await call(page, 'state')).layout;

const listPage: SigningInPage = {
  name: 'channelListProbe',
  signedIn: async (page) => (await call(page, 'state')).bulkLoadedAt !== null,
};

/** A server of `owner` with the channels alpha and beta beside general and the categories Games and Talk, joined by `guest`. */
async function arrangedServer(platform: PlatformServer, owner: { id: string }, guest: { id: string }) {
  const made = await restAs<{ server_id: string; invite_code: string }>(platform, owner.id, '/create_server', { name: 'Layout' });
  const serverId = made.server_id;
  for (const name of ['alpha', 'beta']) {
    await restAs(platform, owner.id, '/create_channel', { serverId, name, type: 'text' });
  }
  for (const name of ['Games', 'Talk']) {
    await restAs(platform, owner.id, `/api/servers/${serverId}/categories`, { name });
  }
  await restAs(platform, guest.id, '/join_server_by_invite', { invite_code: made.invite_code, join_type: 'invite_code' });
  return serverId;
}

async function twoViews(browser: import('@playwright/test').Browser, probes: Parameters<typeof openSignedIn>[1], platform: PlatformServer) {
  const owner = await createAccount(platform);
  const guest = await createAccount(platform);
  const serverId = await arrangedServer(platform, owner, guest);
  const contexts = [await browser.newContext(), await browser.newContext()];
  const [mine, theirs] = [await contexts[0]!.newPage(), await contexts[1]!.newPage()];
  await openSignedIn(mine, probes, platform, owner, listPage);
  await openSignedIn(theirs, probes, platform, guest, listPage);
  for (const page of [mine, theirs]) {
    await call(page, 'show', serverId);
    await expect(page.getByTestId('channel-row-alpha')).toBeVisible();
  }
  return { serverId, mine, theirs, close: () => Promise.all(contexts.map((context) => context.close())) };
}

/** Drags `from` onto the top or bottom edge of `to`. */
async function dragOnto(page: Page, from: string, to: string, edge: 'top' | 'bottom') {
  const target = page.getByTestId(to);
  const box = await target.boundingBox();
  if (!box) throw new Error(`${to} is not on screen`);
  await page.getByTestId(from).dragTo(target, { targetPosition: { x: 12, y: edge === 'top' ? 2 : box.height - 2 } });
}

test('channels and categories dragged in one view move in both, through the echoes', async ({ browser, probes, platform }) => {
  const { mine, theirs, close } = await twoViews(browser, probes, platform);
  const start = [
    ['Games', []],
    ['Talk', []],
    ['Uncategorized', ['general', 'alpha', 'beta']],
  ];
  for (const page of [mine, theirs]) await expect.poll(() => layout(page)).toEqual(start);
  // The guest may not arrange: nothing there is draggable.
  await expect(theirs.getByTestId('channel-row-alpha')).toHaveAttribute('draggable', 'false');

  await dragOnto(mine, 'channel-row-beta', 'channel-row-general', 'top');
  for (const page of [mine, theirs]) {
    await expect.poll(() => layout(page)).toEqual([['Games', []], ['Talk', []], ['Uncategorized', ['beta', 'general', 'alpha']]]);
  }
  await expect(mine.getByText('"beta" moved within category')).toBeVisible();

  // Onto a category's header: into that category at its top.
  await mine.getByTestId('channel-row-alpha').dragTo(mine.getByTestId('category-Games').locator('.cl-category-header'));
  for (const page of [mine, theirs]) {
    await expect.poll(() => layout(page)).toEqual([['Games', ['alpha']], ['Talk', []], ['Uncategorized', ['beta', 'general']]]);
  }
  await expect(mine.getByText('"alpha" moved to category')).toBeVisible();

  // After the last channel of another category.
  await dragOnto(mine, 'channel-row-general', 'channel-row-alpha', 'bottom');
  for (const page of [mine, theirs]) {
    await expect.poll(() => layout(page)).toEqual([['Games', ['alpha', 'general']], ['Talk', []], ['Uncategorized', ['beta']]]);
  }

  // A category dragged above another.
  await dragOnto(mine, 'category-Talk', 'category-Games', 'top');
  for (const page of [mine, theirs]) {
    await expect.poll(() => layout(page)).toEqual([['Talk', []], ['Games', ['alpha', 'general']], ['Uncategorized', ['beta']]]);
  }
  await expect(mine.getByText('"Talk" category reordered')).toBeVisible();
  await close();
});

test('a category whose creation fails is taken away again; the next one appears once in both views', async ({
  browser,
  probes,
  platform,
}) => {
  const { serverId, mine, theirs, close } = await twoViews(browser, probes, platform);
  await scriptFailure(platform, { path: `/api/servers/${serverId}/categories`, method: 'POST', status: 500, message: 'Disk full' });
  const create = async (name: string) => {
    await mine.getByRole('button', { name: 'Create Category' }).click();
    await mine.getByLabel('Category Name').fill(name);
    await mine.getByRole('dialog').getByRole('button', { name: 'Create Category' }).click();
  };
  await create('Doomed');
  await expect(mine.getByText('Failed to create category: Disk full')).toBeVisible();
  await expect.poll(async () => (await layout(mine)).map(([name]) => name)).toEqual(['Games', 'Talk', 'Uncategorized']);
  await expect(mine.getByTestId('category-Doomed')).toHaveCount(0);

  await create('Kept');
  for (const page of [mine, theirs]) {
    await expect.poll(async () => (await layout(page)).map(([name]) => name).filter((name) => name === 'Kept')).toEqual(['Kept']);
    await expect(page.getByTestId('category-Kept')).toHaveCount(1);
  }
  await expect(theirs.getByTestId('category-Doomed')).toHaveCount(0);
  await close();
});

test('a collapsed category stays collapsed after a reload; the others stay open', async ({ browser, probes, platform }) => {
  const { serverId, mine, close } = await twoViews(browser, probes, platform);
  const toggle = mine.getByTestId('category-Games').getByRole('button', { expanded: true });
  await toggle.click();
  await expect(mine.getByTestId('category-Games').getByRole('button', { expanded: false })).toBeVisible();
  await mine.reload();
  await expect.poll(async () => (await call(mine, 'state')).bulkLoadedAt !== null).toBe(true);
  await call(mine, 'show', serverId);
  await expect(mine.getByTestId('category-Games').getByRole('button', { expanded: false })).toBeVisible();
  await expect(mine.getByTestId('category-Talk').getByRole('button', { expanded: true })).toBeVisible();
  await close();
});

test('people in a voice channel show under it in both views, and a press carries one to another voice channel', async ({
  browser,
  probes,
  platform,
}) => {
  const owner = await createAccount(platform);
  const guest = await createAccount(platform);
  const serverId = await arrangedServer(platform, owner, guest);
  const channelIds: Record<string, string> = {};
  for (const name of ['Lounge', 'Stage']) {
    const made = await restAs<{ channel: { id: string } }>(platform, owner.id, '/create_channel', { serverId, name, type: 'voice' });
    channelIds[name] = made.channel.id;
  }
  const contexts = [await browser.newContext(), await browser.newContext()];
  const [mine, theirs] = [await contexts[0]!.newPage(), await contexts[1]!.newPage()];
  await openSignedIn(mine, probes, platform, owner, listPage);
  await openSignedIn(theirs, probes, platform, guest, listPage);
  for (const page of [mine, theirs]) await call(page, 'show', serverId);

  await restAs(platform, guest.id, `/api/calls-v2/${channelIds.Lounge}/join`, {});
  const shownName = `User ${guest.id.slice(0, 6)}`;
  const under = (page: Page, channel: string) =>
    page.locator(`[data-channel-id="${channelIds[channel]}"] [data-voice-participant]`);
  for (const page of [mine, theirs]) {
    await expect(under(page, 'Lounge')).toContainText(shownName);
    await expect(under(page, 'Stage')).toHaveCount(0);
  }

  const from = await under(mine, 'Lounge').boundingBox();
  const to = await mine.getByTestId('channel-row-Stage').boundingBox();
  if (!from || !to) throw new Error('the rows are not on screen');
  await mine.mouse.move(from.x + 10, from.y + from.height / 2);
  await mine.mouse.down();
  await mine.mouse.move(to.x + 20, to.y + to.height / 2, { steps: 5 });
  await expect(mine.locator('.voice-drag-overlay')).toHaveText(shownName);
  await expect(mine.locator('.is-voice-target')).toHaveAttribute('data-channel-id', channelIds.Stage!);
  await mine.mouse.up();
  await expect(mine.getByText(`Moved ${shownName} to channel`)).toBeVisible();
  await expect(mine.locator('.voice-drag-overlay')).toHaveCount(0);
  // The platform server took the member out of the first call.
  for (const page of [mine, theirs]) await expect(under(page, 'Lounge')).toHaveCount(0);
  await Promise.all(contexts.map((context) => context.close()));
});

test('menus edit and delete a category and create and delete a channel, and the other view follows', async ({
  browser,
  probes,
  platform,
}) => {
  const { mine, theirs, close } = await twoViews(browser, probes, platform);
  await dragOnto(mine, 'channel-row-alpha', 'channel-row-general', 'top');
  await mine.getByTestId('channel-row-alpha').dragTo(mine.getByTestId('category-Games').locator('.cl-category-header'));
  for (const page of [mine, theirs]) await expect.poll(async () => (await layout(page))[0]).toEqual(['Games', ['alpha']]);

  await mine.getByTestId('category-Games').locator('.cl-category-header').click({ button: 'right' });
  await mine.getByRole('menuitem', { name: 'Edit Category' }).click();
  await mine.getByLabel('Category Name').fill('Play');
  await mine.getByRole('dialog').getByRole('button', { name: 'Save' }).click();
  for (const page of [mine, theirs]) await expect.poll(async () => (await layout(page))[0]).toEqual(['Play', ['alpha']]);

  await mine.getByTestId('category-Play').getByRole('button', { name: 'Category Settings' }).click();
  await mine.getByRole('menuitem', { name: 'Delete Category' }).click();
  await mine.getByRole('button', { name: 'Delete' }).click();
  for (const page of [mine, theirs]) {
    await expect.poll(() => layout(page)).toEqual([['Talk', []], ['Uncategorized', ['alpha', 'general', 'beta']]]);
  }

  await mine.getByRole('button', { name: 'Add Channel' }).click();
  await mine.getByRole('radio', { name: 'Voice' }).check();
  await mine.getByLabel('Channel Name').fill('hangout');
  await mine.getByRole('dialog').getByRole('button', { name: 'Create Channel' }).click();
  for (const page of [mine, theirs]) await expect(page.getByTestId('channel-row-hangout')).toHaveCount(1);
  await expect(theirs.locator('[data-channel-type="voice"]')).toHaveCount(1);

  await mine.getByTestId('channel-row-beta').click({ button: 'right' });
  await mine.getByRole('menuitem', { name: 'Delete Channel' }).click();
  await expect(mine.getByText('Are you sure you want to delete "#beta"? This cannot be undone.')).toBeVisible();
  await mine.getByRole('button', { name: 'Delete' }).click();
  for (const page of [mine, theirs]) await expect(page.getByTestId('channel-row-beta')).toHaveCount(0);
  // The guest's menu offers no management.
  await theirs.getByTestId('channel-row-general').click({ button: 'right' });
  await expect(theirs.getByRole('menuitem', { name: 'Mute Channel' })).toBeVisible();
  await expect(theirs.getByRole('menuitem', { name: 'Delete Channel' })).toHaveCount(0);
  await close();
});
