import type { Page } from '@playwright/test';
import { noteNewMessage } from '../../testserver/src/channels/routes';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from '../lib/auth';
import { expect, test } from '../lib/fixtures';
import { createServer, gatewayReceived } from '../lib/platform';

// The probe page's window.channelsProbe (web/src/features/channels/testing/channelsProbe/main.ts).
interface ChannelsProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  state(): {
    bulkLoadedAt: number | null;
    unreadCounts: Record<string, number>;
    serverUnreadTotals: Record<string, number>;
    members: string[];
    totalItems: number;
  };
  selectServer(serverId: string): void;
  markRead(channelId: string): Promise<void>;
  showMembers(serverId: string): void;
  scrollMembers(lastVisibleIndex: number): void;
}
type ProbeWindow = Window & { channelsProbe: ChannelsProbe };
type Account = Awaited<ReturnType<typeof createAccount>>;

const state = (page: Page) =>
  page.evaluate(() => (window as unknown as ProbeWindow).channelsProbe.state());

async function signIn(page: Page, probeUrl: string, platform: PlatformServer, account: Account) {
  const query = `api=${encodeURIComponent(platform.url)}&rt=${encodeURIComponent(platform.url)}`;
  await page.goto(`${probeUrl}/?${query}`);
  await page.waitForFunction(() => 'channelsProbe' in window);
  await page.evaluate(() => (window as unknown as ProbeWindow).channelsProbe.ready);
  await page.evaluate(([e, p]) => (window as unknown as ProbeWindow).channelsProbe.login(e, p), [
    account.email,
    account.password,
  ] as const);
  await expect.poll(async () => (await state(page)).bulkLoadedAt).not.toBeNull();
}

async function control(platform: PlatformServer, path: string, body: unknown) {
  const response = await fetch(`${platform.url}/__control/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(response.status).toBe(200);
  return (await response.json()) as Record<string, unknown>;
}

test("a message from B raises A's count from the server's count; reading zeroes it on both of A's tabs", async ({
  browser,
  channelsProbe,
  platform,
}) => {
  const a = await createAccount(platform);
  const b = await createAccount(platform);
  const server = await createServer(platform, b.id, 'Shared');
  server.members.push(a.id);
  const channelId = server.channels[0]?.id as string;

  const aContext = await browser.newContext();
  const bContext = await browser.newContext();
  const [tab1, tab2] = [await aContext.newPage(), await aContext.newPage()];
  await signIn(tab1, channelsProbe.url, platform, a);
  await signIn(tab2, channelsProbe.url, platform, a);
  await signIn(await bContext.newPage(), channelsProbe.url, platform, b);

  // The message route arrives with the message buffer; the server's own count keeping runs here.
  noteNewMessage(platform.world, server, channelId, b.id);
  noteNewMessage(platform.world, server, channelId, b.id);
  for (const tab of [tab1, tab2]) {
    await expect.poll(async () => (await state(tab)).unreadCounts[channelId]).toBe(2);
  }
  expect((await state(tab1)).serverUnreadTotals[server.id]).toBe(2);
  expect(server.unread.get(b.id)?.get(channelId) ?? 0).toBe(0);

  await tab1.evaluate((id) => (window as unknown as ProbeWindow).channelsProbe.markRead(id), channelId);
  for (const tab of [tab1, tab2]) {
    await expect.poll(async () => (await state(tab)).unreadCounts[channelId]).toBe(0);
  }
  expect(server.unread.get(a.id)?.get(channelId) ?? 0).toBe(0);
  await aContext.close();
  await bContext.close();
});

test('scrolling a 300-member list requests each window once; presence moves members in name order', async ({
  page,
  channelsProbe,
  platform,
}) => {
  const me = await createAccount(platform);
  const server = await createServer(platform, me.id, 'Crowd');
  const seeded = await control(platform, 'members/seed', {
    serverId: server.id,
    count: 299,
    online: 3,
  });
  const ids = seeded.userIds as string[];
  await signIn(page, channelsProbe.url, platform, me);
  await page.evaluate((id) => {
    const probe = (window as unknown as ProbeWindow).channelsProbe;
    probe.selectServer(id);
    probe.showMembers(id);
  }, server.id);
  await expect.poll(async () => (await state(page)).totalItems).toBe(302);

  for (const index of [60, 80, 81, 85, 90]) {
    await page.evaluate((i) => (window as unknown as ProbeWindow).channelsProbe.scrollMembers(i), index);
  }
  await expect.poll(async () => (await state(page)).members.length).toBe(151);
  for (const index of [131, 140, 150]) {
    await page.evaluate((i) => (window as unknown as ProbeWindow).channelsProbe.scrollMembers(i), index);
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
  await control(platform, 'members/presence', { userId: ids[1], isOnline: false });
  await control(platform, 'members/presence', { userId: ids[5], isOnline: true });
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
