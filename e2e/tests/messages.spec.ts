import type { Browser, BrowserContext, Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { createServer, received, scriptSendFault, seedMessages, storedMessages } from '../lib/platform';
import type { BufferView } from '../../web/src/probes/messages/types';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';
import type { StaticServer } from '../../testserver/src/staticServer';

type Account = Awaited<ReturnType<typeof createAccount>>;

const call = probeCalls('messagesProbe');

const view = async (page: Page, channelId: string) =>
  (await call(page, 'view', channelId)) as BufferView;

const messagesPage: SigningInPage = { name: 'messagesProbe', signedIn: (page) => call(page, 'connected') };

async function signIn(context: BrowserContext, probes: StaticServer, platform: PlatformServer, account: Account) {
  const page = await context.newPage();
  await openSignedIn(page, probes, platform, account, messagesPage);
  return page;
}

/** Two signed-in users A and B, members of one server, both showing its first channel. */
async function twoReaders(browser: Browser, probes: StaticServer, platform: PlatformServer) {
  const [a, b] = [await createAccount(platform), await createAccount(platform)];
  const server = await createServer(platform, b.id, 'Talk');
  server.members.push(a.id);
  const channelId = server.channels[0]?.id as string;
  const aContext = await browser.newContext();
  const bContext = await browser.newContext();
  const aPage = await signIn(aContext, probes, platform, a);
  const bPage = await signIn(bContext, probes, platform, b);
  for (const page of [aPage, bPage]) {
    await call(page, 'open', channelId, false);
  }
  const target = { channelId, serverId: server.id, isDirect: false, receiverId: null, replyToId: null };
  return { a, aContext, aPage, bPage, channelId, target };
}

const copies = (messages: { content: string }[] | string[], content: string) =>
  messages.filter((m) => (typeof m === 'string' ? m : m.content) === content).length;

test('a message sent by A appears once for A and once for B', async ({ browser, probes, platform }) => {
  const { aPage, bPage, channelId, target } = await twoReaders(browser, probes, platform);
  const sent = await call(aPage, 'send', { ...target, content: 'hello there' });

  await expect.poll(() => call(aPage, 'result', sent)).toMatchObject({ success: true });
  await expect.poll(async () => copies((await view(bPage, channelId)).contents, 'hello there')).toBe(1);
  const [mine, theirs] = [await view(aPage, channelId), await view(bPage, channelId)];
  expect(copies(mine.contents, 'hello there')).toBe(1);
  expect(mine.statuses.every((status) => status === null)).toBe(true);
  expect(mine.ids).toEqual(theirs.ids);
  expect(copies(await storedMessages(platform, channelId), 'hello there')).toBe(1);
});

for (const dropFirstAnswer of [false, true]) {
  test(`a message sent offline waits and goes out once when back online${dropFirstAnswer ? ', its first answer dropped' : ''}`, async ({
    browser,
    probes,
    platform,
  }) => {
    const { a, aContext, aPage, bPage, channelId, target } = await twoReaders(browser, probes, platform);
    await aContext.setOffline(true);
    const sent = await call(aPage, 'send', { ...target, content: 'while away' });
    // Time for a wrongly eager queue to post; the server must have nothing.
    await aPage.waitForTimeout(1_500);
    expect(await storedMessages(platform, channelId)).toHaveLength(0);
    expect((await view(aPage, channelId)).statuses).toContain('sending');

    if (dropFirstAnswer) await scriptSendFault(platform, { mode: 'drop', count: 1, userId: a.id });
    await aContext.setOffline(false);

    await expect.poll(() => call(aPage, 'result', sent), { timeout: 15_000 }).toMatchObject({
      success: true,
    });
    await expect.poll(async () => copies((await view(bPage, channelId)).contents, 'while away')).toBe(1);
    expect(copies((await view(aPage, channelId)).contents, 'while away')).toBe(1);
    expect(copies(await storedMessages(platform, channelId), 'while away')).toBe(1);
    const posts = (await received(platform)).filter(
      (request) => request.path === '/send_message' && request.userId === a.id,
    );
    expect(posts).toHaveLength(dropFirstAnswer ? 2 : 1);
  });
}

test('jumping 1,500 messages back and scrolling to the present leaves no hole', async ({
  browser,
  probes,
  platform,
}) => {
  const account = await createAccount(platform);
  const server = await createServer(platform, account.id, 'History');
  const channelId = server.channels[0]?.id as string;
  const ids = await seedMessages(platform, channelId, 2_000);
  const page = await signIn(await browser.newContext(), probes, platform, account);
  const live = await call(page, 'open', channelId, false);
  expect(live?.ids.at(-1)).toBe(ids.at(-1));

  const targetId = ids[ids.length - 1 - 1_500] as string;
  const jumped = await call(page, 'jump', channelId, targetId, false);
  expect(jumped).toMatchObject({ success: true, targetMessageFound: true });
  const away = await view(page, channelId);
  expect(away.ids).toContain(targetId);
  expect(away.hasMoreAfter).toBe(true);

  // Every state on the way must be one contiguous run of the history, side buffers included.
  const seen = new Set<string>();
  for (let step = 0; step < 200; step++) {
    const current = await view(page, channelId);
    const run = [...current.older, ...current.ids, ...current.newer];
    const first = ids.indexOf(run[0] as string);
    expect(first).toBeGreaterThanOrEqual(0);
    expect(run).toEqual(ids.slice(first, first + run.length));
    for (const id of current.ids) seen.add(id);
    if (!current.hasMoreAfter) break;
    const next = await call(page, 'newer', channelId);
    if (!next.success) await page.waitForTimeout(50);
  }
  const present = await view(page, channelId);
  expect(present.hasMoreAfter).toBe(false);
  expect(present.ids.at(-1)).toBe(ids.at(-1));
  const from = ids.indexOf(targetId);
  expect(ids.slice(from).filter((id) => !seen.has(id))).toEqual([]);
});
