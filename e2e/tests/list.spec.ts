// The message list over a long channel: paging through the whole history and back with the row
// being read held in place, new messages that leave the rows on screen alone, and the search
// panel with each kind of filter and the jump to a result.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { control, forgetReceived, getAs, postAs, received, restAs } from '../lib/platform';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';

const call = probeCalls('listProbe');
const listPage: SigningInPage = { name: 'listProbe', signedIn: (page) => call(page, 'connected') };

test.use({ viewport: { width: 1280, height: 800 } });

async function lounge(platform: PlatformServer) {
  const owner = await createAccount(platform, { name: 'Ana Reyes' });
  const member = await createAccount(platform, { name: 'Bo Lindqvist' });
  const { server_id: serverId, invite_code } = await restAs<{ server_id: string; invite_code: string }>(platform, owner.id, '/create_server', {
    name: 'Lounge',
  });
  await restAs(platform, member.id, '/join_server_by_invite', { invite_code, join_type: 'invite_code' });
  const listed = await getAs(platform, owner.id, `/servers/${serverId}/channels`);
  const { channels } = (await listed.json()) as { channels: { id: string; type: string }[] };
  const channelId = channels.find((channel) => channel.type === 'text')!.id;
  return { owner, member, serverId, channelId };
}

async function seedCount(platform: PlatformServer, channelId: string, authorIds: string[], count: number) {
  return (await control<{ ids: string[] }>(platform, 'messages/seed', 'POST', { channelId, count, authorIds })).ids;
}

test('paging up through 2,000 messages and back keeps the row being read within 2 px', async ({ page, probes, platform }) => {
  test.setTimeout(240_000);
  const place = await lounge(platform);
  const ids = await seedCount(platform, place.channelId, [place.owner.id, place.member.id], 2000);
  await openSignedIn(page, probes, platform, place.owner, listPage);
  await call(page, 'open', place.channelId, place.serverId);
  await expect.poll(async () => (await call(page, 'metrics')).atBottom).toBe(true);
  await expect(page.locator(`[data-message-id="${ids.at(-1)}"]`)).toBeInViewport();

  const pass = await call(page, 'scrollPass', 400);
  expect(pass.reachedStart).toBe(true);
  expect(pass.reachedPresent).toBe(true);
  expect(pass.maxDriftPx).toBeLessThanOrEqual(2);
  const end = await call(page, 'metrics');
  expect(end.lastId).toBe(ids.at(-1));
  await expect(page.locator(`[data-message-id="${ids.at(-1)}"]`)).toBeInViewport();
});

test('new messages while reading history leave the rows on screen where they were', async ({ page, probes, platform }) => {
  const place = await lounge(platform);
  await seedCount(platform, place.channelId, [place.owner.id, place.member.id], 120);
  await openSignedIn(page, probes, platform, place.owner, listPage);
  await call(page, 'open', place.channelId, place.serverId);
  await expect.poll(async () => (await call(page, 'metrics')).atBottom).toBe(true);

  // Up into the window, away from both ends, so that nothing pages in.
  const { scrollHeight } = await call(page, 'metrics');
  await call(page, 'scrollTo', Math.round(scrollHeight / 2));
  await expect(page.getByRole('button', { name: 'Scroll to bottom' })).toBeVisible();
  await expect.poll(async () => (await call(page, 'metrics')).loading).toBe(false);
  const before = await call(page, 'rowTops');
  expect(Object.keys(before).length).toBeGreaterThan(3);

  for (let i = 1; i <= 5; i += 1) {
    await postAs(platform, place.member.id, '/send_message', { channelId: place.channelId, content: `Fresh news ${i}` });
  }
  await expect(page.locator('[data-message-id]').filter({ hasText: 'Fresh news 5' })).toHaveCount(1);
  const after = await call(page, 'rowTops');
  for (const [id, top] of Object.entries(before)) expect(Math.abs(after[id]! - top), id).toBeLessThanOrEqual(0.5);

  // Back at the bottom the list follows the live end again.
  await page.getByRole('button', { name: 'Scroll to bottom' }).click();
  await expect.poll(async () => (await call(page, 'metrics')).atBottom).toBe(true);
  await postAs(platform, place.member.id, '/send_message', { channelId: place.channelId, content: 'Fresh news 6' });
  await expect(page.locator('[data-message-id]').filter({ hasText: 'Fresh news 6' })).toBeInViewport();
});

function localDay(offsetDays: number, hour: number): Date {
  const day = new Date();
  day.setHours(hour, 0, 0, 0);
  day.setDate(day.getDate() + offsetDays);
  return day;
}

async function searchFor(page: Page, query: string) {
  const field = page.getByRole('combobox', { name: 'Search' });
  await field.fill(query);
  await field.press('Enter');
}

async function lastSearch(platform: PlatformServer) {
  let found: Record<string, string> | undefined;
  await expect
    .poll(async () => {
      found = (await received(platform)).filter((entry) => entry.path === '/api/search/messages').at(-1)?.query;
      return found !== undefined;
    })
    .toBe(true);
  return found!;
}

test('a search with each kind of filter, paging and a jump to the result', async ({ page, probes, platform }) => {
  const place = await lounge(platform);
  const { owner, member } = place;
  const at = (offsetDays: number, hour: number) => localDay(offsetDays, hour).toISOString();
  const script = [
    { authorId: owner.id, content: 'Raid plan for the weekend', createdAt: at(-3, 10) },
    { authorId: member.id, content: 'Patch notes: https://example.invalid/notes', createdAt: at(-2, 10) },
    { authorId: member.id, content: `@${owner.username} the raid starts at nine`, createdAt: at(-1, 9) },
    { authorId: owner.id, content: 'Raid is done, thanks all', createdAt: at(0, 0) },
    ...Array.from({ length: 140 }, (_, i) => ({ authorId: member.id, content: `Filler chat ${i}`, createdAt: at(-3, 12) })),
  ];
  const { ids } = await control<{ ids: string[] }>(platform, 'messages/seed', 'POST', { channelId: place.channelId, messages: script });
  await openSignedIn(page, probes, platform, owner, listPage);
  await call(page, 'open', place.channelId, place.serverId);
  await call(page, 'openSearch');
  const panel = page.getByRole('complementary', { name: 'Search Messages' });
  await expect(panel.getByRole('listbox', { name: 'Search Filters' })).toBeVisible();

  const results = panel.locator('[data-result-id]');
  const cases: { query: string; params: Record<string, string>; shows: string[] }[] = [
    { query: 'raid', params: { q: 'raid' }, shows: ['Raid is done, thanks all', 'the raid starts at nine', 'Raid plan for the weekend'] },
    { query: `from:${member.username} raid`, params: { q: 'raid', author_name: member.username }, shows: ['the raid starts at nine'] },
    { query: 'has:link', params: { q: '*', has: 'link' }, shows: ['Patch notes'] },
    { query: `mentions:${owner.username}`, params: { q: '*', mentions: owner.username }, shows: ['the raid starts at nine'] },
    { query: 'in:general raid sort:oldest', params: { q: 'raid', channel_name: 'general', sort: 'oldest' }, shows: ['Raid plan for the weekend', 'the raid starts at nine', 'Raid is done, thanks all'] },
    {
      query: 'on:yesterday',
      params: { q: '*', after: localDay(-1, 0).toISOString(), before: localDay(0, 0).toISOString() },
      shows: ['the raid starts at nine'],
    },
    { query: 'during:today raid', params: { q: 'raid', after: localDay(0, 0).toISOString(), before: localDay(1, 0).toISOString() }, shows: ['Raid is done'] },
    { query: 'raid before:yesterday', params: { q: 'raid', before: localDay(-1, 0).toISOString() }, shows: ['Raid plan for the weekend'] },
    { query: 'raid after:yesterday', params: { q: 'raid', after: localDay(-1, 0).toISOString() }, shows: ['Raid is done', 'the raid starts at nine'] },
    { query: 'pinned:true', params: { q: '*', pinned: 'true' }, shows: [] },
    { query: `raid -from:${owner.username}`, params: { q: 'raid' }, shows: ['Raid is done', 'the raid starts at nine', 'Raid plan for the weekend'] },
  ];
  for (const { query, params, shows } of cases) {
    await forgetReceived(platform);
    await searchFor(page, query);
    const sent = await lastSearch(platform);
    expect(sent, query).toMatchObject(params);
    if (query.startsWith('raid -from')) expect(sent.author_name, 'an excluded filter is never sent').toBeUndefined();
    if (shows.length === 0) await expect(panel.getByText('No results found')).toBeVisible();
    else {
      await expect(results, query).toHaveCount(shows.length);
      for (const [index, text] of shows.entries()) await expect(results.nth(index), query).toContainText(text);
    }
  }
  await expect(panel.locator('.search-chip.is-excluded')).toHaveText(`-from:${owner.username}×`);

  // 140 fillers: six pages of 25, the last with 15.
  await searchFor(page, 'filler');
  await expect(panel.getByRole('heading', { name: '140 results' })).toBeVisible();
  await expect(panel.getByRole('navigation', { name: 'Result pages' }).getByRole('button')).toHaveText(['‹', '1', '2', '3', '4', '5', '6', '›']);
  await panel.getByRole('button', { name: '6', exact: true }).click();
  await expect(results).toHaveCount(15);
  expect((await lastSearch(platform)).offset).toBe('125');
  await expect(panel.getByRole('button', { name: 'Next page' })).toBeDisabled();

  // A result far back in the history: the list jumps to it and shows it.
  await searchFor(page, 'raid plan');
  await results.first().click();
  expect(await call(page, 'hostCalls')).toContain(`jump:${ids[0]}`);
  await expect(page.locator(`[data-message-id="${ids[0]}"]`)).toBeInViewport();
  await expect(page.getByRole('button', { name: 'Jump to Present' })).toBeVisible();
  await page.getByRole('button', { name: 'Jump to Present' }).click();
  await expect(page.locator(`[data-message-id="${ids[3]}"]`)).toBeInViewport();
});

test('an older search answering late does not replace a newer one', async ({ page, probes, platform }) => {
  const place = await lounge(platform);
  await control(platform, 'messages/seed', 'POST', {
    channelId: place.channelId,
    messages: [
      { authorId: place.owner.id, content: 'alpha one', createdAt: localDay(-1, 10).toISOString() },
      { authorId: place.owner.id, content: 'beta two', createdAt: localDay(-1, 11).toISOString() },
    ],
  });
  await openSignedIn(page, probes, platform, place.owner, listPage);
  await call(page, 'open', place.channelId, place.serverId);
  await call(page, 'openSearch');
  // The first search's answer is held back until after the second one has been drawn.
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => (release = resolve));
  let settled = false;
  await page.route(/\/api\/search\/messages\?q=alpha/, async (route) => {
    await held;
    // The panel may have given the request up already; either way its answer must not show.
    await route.continue().catch(() => undefined);
    settled = true;
  });
  await searchFor(page, 'alpha');
  await searchFor(page, 'beta');
  const results = page.locator('[data-result-id]');
  await expect(results).toHaveText([/beta two/]);
  release();
  await expect.poll(() => settled).toBe(true);
  await expect(results).toHaveText([/beta two/]);
});
