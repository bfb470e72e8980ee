import type { Page } from '@playwright/test';
import { startPlatformServer, type PlatformServer } from '../../testserver/src/server';
import { expect, test } from '../lib/fixtures';
import {
  createUser,
  dropSockets,
  gatewayConnections,
  gatewayReceived,
  injectEvent,
  withholdAcks,
} from '../lib/platform';
import { openProbe, probeCalls } from '../lib/probe';
import type { StaticServer } from '../../testserver/src/staticServer';
import type { Routed } from '../../web/src/probes/gateway/types';

const call = probeCalls('gatewayProbe');

const openGatewayProbe = (page: Page, probes: StaticServer, platform: PlatformServer) =>
  openProbe(page, probes, 'gatewayProbe', { rt: platform.url });

async function routed(page: Page, ...events: string[]) {
  return (await call(page, 'routed')).filter((r) => events.length === 0 || events.includes(r.event));
}

async function readySession(page: Page): Promise<string> {
  await expect.poll(async () => (await routed(page, 'SESSION_READY')).length).toBeGreaterThan(0);
  const { sessionId } = await call(page, 'state');
  expect(sessionId).toMatch(/^[0-9a-f]{24}$/);
  return sessionId!;
}

const seqsOf = (list: Routed[]) =>
  list.map((r) => [(r.payload as { id?: string }).id, (r.payload as { _seq?: number })._seq]);

test('receives events with their sequence and resumes after a dropped connection', async ({
  page,
  probes,
  platform,
}) => {
  await openGatewayProbe(page, probes, platform);
  const { user, accessToken } = await createUser(platform, 'ana');
  expect(await call(page, 'start', user.id, accessToken)).toBe(true);
  const firstSession = await readySession(page);

  expect(
    await injectEvent(platform, user.id, 'MESSAGE_CREATE', { id: 'm1', userAvatar: 'a.png' }),
  ).toBe(1);
  expect(await injectEvent(platform, user.id, 'MESSAGE_CREATE', { id: 'm2' })).toBe(2);
  await expect
    .poll(async () => seqsOf(await routed(page, 'MESSAGE_CREATE')))
    .toEqual([
      ['m1', 1],
      ['m2', 2],
    ]);
  expect((await routed(page, 'MESSAGE_CREATE'))[0]!.payload).toEqual({
    id: 'm1',
    avatarUrl: 'a.png',
    _seq: 1,
  });

  expect((await dropSockets(platform, user.id)).dropped).toBe(1);
  // Sent while the client is away: it comes back with the resume.
  await injectEvent(platform, user.id, 'MESSAGE_CREATE', { id: 'm3' });

  await expect.poll(async () => (await routed(page, 'SOCKET_RECONNECTED')).length).toBe(1);
  const resumes = (await gatewayReceived(platform, user.id)).filter((m) => m.event === 'resume');
  expect(resumes.map(({ payload, token }) => ({ payload, token }))).toEqual([
    { payload: { sessionId: firstSession, lastSeq: 2 }, token: 'valid' },
  ]);
  await expect
    .poll(async () => seqsOf(await routed(page, 'MESSAGE_CREATE')))
    .toEqual([
      ['m1', 1],
      ['m2', 2],
      ['m3', 3],
    ]);
  const state = await call(page, 'state');
  expect(state.isConnected).toBe(true);
  expect(state.sessionId).not.toBe(firstSession);
  expect(state.lastSeq).toBe(3);
  expect((await routed(page, 'SESSION_FULL_SYNC')).length).toBe(0);
});

test('withheld heartbeat acknowledgements make the client replace its connection', async ({
  page,
  probes,
  platform,
}) => {
  test.setTimeout(60_000);
  await openGatewayProbe(page, probes, platform);
  const { user, accessToken } = await createUser(platform, 'ben');
  await withholdAcks(platform, user.id, true);
  await call(page, 'start', user.id, accessToken);
  await readySession(page);
  const [first] = await gatewayConnections(platform, user.id);
  expect(first).toBeDefined();

  await expect
    .poll(async () => (await routed(page, 'SOCKET_RECONNECTED')).length, { timeout: 25_000 })
    .toBe(1);
  const now = await gatewayConnections(platform, user.id);
  expect(now).toHaveLength(1);
  expect(now[0]!.socketId).not.toBe(first!.socketId);
  const heartbeats = (await gatewayReceived(platform, user.id)).filter(
    (m) => m.event === 'heartbeat',
  );
  expect(heartbeats[0]).toMatchObject({
    payload: { userId: user.id, activeServerId: null },
    token: 'valid',
  });
});

test('a server stopped for 20 s and started again is reconnected to on its own', async ({
  page,
  probes,
}) => {
  test.setTimeout(90_000);
  let platform = await startPlatformServer();
  try {
    await openGatewayProbe(page, probes, platform);
    const { user, accessToken } = await createUser(platform, 'cid');
    await call(page, 'start', user.id, accessToken);
    await readySession(page);
    await injectEvent(platform, user.id, 'TASK_CREATE', { id: 't1' });
    await expect.poll(async () => (await routed(page, 'TASK_CREATE')).length).toBe(1);

    const { port, world, tokens } = platform;
    await platform.close();
    await expect.poll(async () => (await call(page, 'state')).isConnected).toBe(false);
    await page.waitForTimeout(20_000);
    platform = await startPlatformServer({ port, world, tokens });

    await expect
      .poll(async () => (await routed(page, 'SOCKET_RECONNECTED')).length, { timeout: 20_000 })
      .toBe(1);
    expect(await call(page, 'state')).toMatchObject({ isConnected: true });
    // The restarted server no longer knows the session: the client is told to sync in full.
    await expect.poll(async () => (await routed(page, 'SESSION_FULL_SYNC')).length).toBe(1);
  } finally {
    await platform.close();
  }
});
