import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { createServer, gatewayReceived, getAs, restAs, seedMembers, setPresence } from '../lib/platform';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';

const call = probeCalls('channelsProbe');
const state = (page: Page) => call(page, 'state');

const channelsPage: SigningInPage = {
  name: 'channelsProbe',
  signedIn: async (page) => (await state(page)).bulkLoadedAt !== null,
};

/** A server B made with A joined to it by invite, all through the REST API; answers its first channel. */
async function sharedServer(platform: PlatformServer, a: { id: string }, b: { id: string }) {
  const made = await restAs<{
    server_id: string;
    invite_code: string;
    server_ready: { channels: { channel_id: string }[] };
  }>(platform, b.id, '/create_server', { name: 'Shared' });
  await restAs(platform, a.id, '/join_server_by_invite', {
    invite_code: made.invite_code,
    join_type: 'invite_code',
  });
  return { serverId: made.server_id, channelId: made.server_ready.channels[0]?.channel_id as string };
}

/** What the platform server counts as unread for `userId` in a channel. */
async function serverCount(platform: PlatformServer, userId: string, channelId: string) {
  const response = await getAs(platform, userId, `/api/unread/channel/${channelId}`);
  return ((await response.json()) as { count: number }).count;
}

test("a message from B raises A's count from the server's count; reading zeroes it on both of A's tabs", async ({
  browser,
  probes,
  platform,
}) => {
  const a = await createAccount(platform);
  const b = await createAccount(platform);
  const { serverId, channelId } = await sharedServer(platform, a, b);

  const aContext = await browser.newContext();
  const bContext = await browser.newContext();
  const [tab1, tab2] = [await aContext.newPage(), await aContext.newPage()];
  const bTab = await bContext.newPage();
  await openSignedIn(tab1, probes, platform, a, channelsPage);
  await openSignedIn(tab2, probes, platform, a, channelsPage);
  await openSignedIn(bTab, probes, platform, b, channelsPage);

  for (const content of ['first', 'second']) {
    await restAs(platform, b.id, '/send_message', { channelId, serverId, content });
  }
  for (const tab of [tab1, tab2]) {
    await expect.poll(async () => (await state(tab)).unreadCounts[channelId]).toBe(2);
  }
  expect((await state(tab1)).serverUnreadTotals[serverId]).toBe(2);
  expect(await serverCount(platform, a.id, channelId)).toBe(2);
  // The author's own messages are not unread to the author.
  expect(await serverCount(platform, b.id, channelId)).toBe(0);
  expect((await state(bTab)).unreadCounts[channelId] ?? 0).toBe(0);

  await call(tab1, 'markRead', channelId);
  for (const tab of [tab1, tab2]) {
    await expect.poll(async () => (await state(tab)).unreadCounts[channelId]).toBe(0);
  }
  expect(await serverCount(platform, a.id, channelId)).toBe(0);
  await aContext.close();
  await bContext.close();
});

test('scrolling a 300-member list requests each window once; presence moves members in name order', async ({
  page,
  probes,
  platform,
}) => {
  const me = await createAccount(platform);
  const server = await createServer(platform, me.id, 'Crowd');
  const ids = await seedMembers(platform, server.id, 299, 3);
  await openSignedIn(page, probes, platform, me, channelsPage);
  // One task: nothing runs between the selection and the member list's opening.
  await page.evaluate((id) => {
    const probe = window.channelsProbe!;
    probe.selectServer(id);
    probe.showMembers(id);
  }, server.id);
  await expect.poll(async () => (await state(page)).totalItems).toBe(302);

  for (const index of [60, 80, 81, 85, 90]) {
    await call(page, 'scrollMembers', index);
  }
  await expect.poll(async () => (await state(page)).members.length).toBe(151);
  for (const index of [131, 140, 150]) {
    await call(page, 'scrollMembers', index);
  }
  await expect.poll(async () => (await state(page)).members.length).toBe(201);
  const requests = (await gatewayReceived(platform, me.id))
    .filter((m) => m.event === 'REQUEST_MEMBER_LIST')
    .map((m) => [m.payload.rangeStart, m.payload.rangeEnd]);
  expect(requests).toEqual([
    [0, 100],
    [0, 150],
    [0, 200],
  ]);

  // Members 0000 to 0002 are online; the owner is offline and sorts after every "Member".
  const before = (await state(page)).members.slice(0, 6);
  expect(before).toEqual(['__online__:3', 'Member 0000', 'Member 0001', 'Member 0002', '__offline__:297', 'Member 0003']);
  await setPresence(platform, ids[1] as string, false);
  await setPresence(platform, ids[5] as string, true);
  await expect
    .poll(async () => (await state(page)).members.slice(0, 8))
    .toEqual([
      '__online__:3',
      'Member 0000',
      'Member 0002',
      'Member 0005',
      '__offline__:297',
      'Member 0001',
      'Member 0003',
      'Member 0004',
    ]);
});
