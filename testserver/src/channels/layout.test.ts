import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import type { PlatformServer } from '../server';
import { clientOf, type TestUser } from '../testing/client';
import { startRecordingServer, type Published } from '../testing/recordingServer';

let server: PlatformServer;
let published: Published[];

before(async () => {
  ({ server, published } = await startRecordingServer());
});
after(() => server.close());
beforeEach(() => {
  published.length = 0;
});

const { newUser, call } = clientOf(() => server);
const NONCE = '1700000000000_abcdefghi';

async function serverWithMember(name: string) {
  const owner = newUser(`${name}-owner`);
  const guest = newUser(`${name}-guest`);
  const created = await call(owner, 'POST', '/create_server', { name });
  const serverId = created.body.server_id as string;
  await call(guest, 'POST', '/join_server_by_invite', {
    invite_code: created.body.invite_code,
    join_type: 'invite_code',
  });
  return { owner, guest, serverId };
}

async function channel(owner: TestUser, serverId: string, name: string) {
  const made = await call(owner, 'POST', '/create_channel', { serverId, name, type: 'text' });
  return (made.body.channel as { id: string }).id;
}

const echoes = (event: string, userId: string) =>
  published.filter((p) => p.event === event && p.userId === userId).map((p) => p.payload);

async function category(owner: TestUser, serverId: string, name: string, extra: object = {}) {
  const made = await call(owner, 'POST', `/api/servers/${serverId}/categories`, { name, ...extra });
  assert.equal(made.status, 201, JSON.stringify(made.body));
  return ((made.body.data as { category: { id: string } }).category).id;
}

async function layout(user: TestUser, serverId: string) {
  const answer = await call(user, 'GET', `/servers/${serverId}/channels`);
  return (answer.body.channels as { id: string; categoryId: string | null; position: number }[])
    .slice()
    .sort((a, b) => a.position - b.position);
}

describe('server layout', () => {
  test('categories are created, edited and deleted with echoes carrying the nonce', async () => {
    const { owner, guest, serverId } = await serverWithMember('cats');
    const id = await category(owner, serverId, ' Games ', { emoji: '🎮', color: '#112233', nonce: NONCE });
    assert.deepEqual(
      echoes('CATEGORY_CREATE', guest.id).map((e) => [e.id, e.name, e.emoji, e.color, e.nonce]),
      [[id, 'Games', '🎮', '#112233', NONCE]],
    );
    const edited = await call(owner, 'PUT', `/api/servers/${serverId}/categories/${id}`, { name: 'Play', color: '' });
    assert.equal(edited.status, 200);
    assert.deepEqual(echoes('CATEGORY_UPDATE', guest.id).map((e) => [e.name, e.color, e.emoji]), [['Play', '', '🎮']]);

    const general = (await layout(owner, serverId))[0]!.id;
    await call(owner, 'PUT', `/api/servers/${serverId}/channels/reorder`, {
      channelId: general,
      newCategoryId: id,
      newPosition: 0,
    });
    const removed = await call(owner, 'DELETE', `/api/servers/${serverId}/categories/${id}`, { nonce: NONCE });
    assert.equal(removed.status, 200);
    assert.deepEqual(echoes('CATEGORY_DELETE', guest.id), [{ id, serverId, nonce: NONCE }]);
    assert.equal((await layout(owner, serverId))[0]!.categoryId, null);
    const listed = await call(owner, 'GET', `/api/servers/${serverId}/categories?includeChannels=false`);
    assert.deepEqual(listed.body.data, { categories: [] });
  });

  test('moving a channel numbers its new category again and echoes every channel that moved', async () => {
    const { owner, guest, serverId } = await serverWithMember('moves');
    const [general] = await layout(owner, serverId);
    const a = await channel(owner, serverId, 'a');
    const b = await channel(owner, serverId, 'b');
    const games = await category(owner, serverId, 'Games');
    const order = async () => (await layout(owner, serverId)).map((c) => [c.id, c.categoryId]);

    // "after" the last of a list: the largest position + 1.
    let moved = await call(owner, 'PUT', `/api/servers/${serverId}/channels/reorder`, {
      channelId: general!.id,
      newCategoryId: null,
      newPosition: 3,
      nonce: NONCE,
    });
    assert.equal(moved.status, 200);
    assert.deepEqual(await order(), [[a, null], [b, null], [general!.id, null]]);
    const echoed = echoes('CHANNEL_REORDER', guest.id);
    assert.deepEqual(echoed.map((e) => [e.id, e.position, e.nonce]), [
      [a, 0, undefined],
      [b, 1, undefined],
      [general!.id, 2, NONCE],
    ]);

    published.length = 0;
    moved = await call(owner, 'PUT', `/api/servers/${serverId}/channels/reorder`, {
      channelId: b,
      newCategoryId: games,
      newPosition: 0,
    });
    assert.equal(moved.status, 200);
    assert.deepEqual(echoes('CHANNEL_REORDER', guest.id).map((e) => [e.id, e.categoryId]), [[b, games]]);
    const after = await layout(owner, serverId);
    assert.deepEqual(after.find((c) => c.id === b)?.categoryId, games);
  });

  test('categories are reordered and every member hears the new order', async () => {
    const { owner, guest, serverId } = await serverWithMember('order');
    const a = await category(owner, serverId, 'A');
    const b = await category(owner, serverId, 'B');
    const orders = [
      { categoryId: b, position: 0 },
      { categoryId: a, position: 1 },
    ];
    const answer = await call(owner, 'PUT', `/api/servers/${serverId}/categories/reorder`, { categoryOrders: orders });
    assert.equal(answer.status, 200);
    assert.deepEqual(echoes('CATEGORY_REORDER', guest.id), [{ serverId, categoryOrders: orders }]);
    const listed = await call(guest, 'GET', `/api/servers/${serverId}/categories`);
    const names = (listed.body.data as { categories: { name: string }[] }).categories.map((c) => c.name);
    assert.deepEqual(names, ['B', 'A']);
  });

  test('members without Manage Channels and wrong bodies are refused, and nothing changes', async () => {
    const { owner, guest, serverId } = await serverWithMember('refused');
    const id = await category(owner, serverId, 'Keep');
    const [general] = await layout(owner, serverId);
    const cases: [TestUser, string, string, unknown, number][] = [
      [guest, 'POST', `/api/servers/${serverId}/categories`, { name: 'X' }, 403],
      [guest, 'PUT', `/api/servers/${serverId}/categories/${id}`, { name: 'X' }, 403],
      [guest, 'DELETE', `/api/servers/${serverId}/categories/${id}`, {}, 403],
      [guest, 'PUT', `/api/servers/${serverId}/channels/reorder`, { channelId: general!.id, newCategoryId: null, newPosition: 0 }, 403],
      [guest, 'PUT', `/api/servers/${serverId}/categories/reorder`, { categoryOrders: [] }, 403],
      [owner, 'POST', `/api/servers/${serverId}/categories`, { name: ' ' }, 400],
      [owner, 'POST', `/api/servers/${serverId}/categories`, { name: 'X', color: 'red' }, 400],
      [owner, 'PUT', `/api/servers/${serverId}/channels/reorder`, { channelId: general!.id, newCategoryId: null, newPosition: -1 }, 400],
      [owner, 'PUT', `/api/servers/${serverId}/channels/reorder`, { channelId: general!.id, newCategoryId: 'aaaaaaaaaaaaaaaaaaaaaaaa', newPosition: 0 }, 404],
      [owner, 'PUT', `/api/servers/${serverId}/categories/reorder`, { categoryOrders: [{ categoryId: id }] }, 400],
      [owner, 'PUT', `/api/servers/${serverId}/categories/aaaaaaaaaaaaaaaaaaaaaaaa`, { name: 'X' }, 404],
    ];
    for (const [user, method, path, body, status] of cases) {
      const answer = await call(user, method, path, body);
      assert.equal(answer.status, status, `${method} ${path} ${JSON.stringify(body)}`);
    }
    const listed = await call(owner, 'GET', `/api/servers/${serverId}/categories`);
    assert.deepEqual((listed.body.data as { categories: { name: string }[] }).categories.map((c) => c.name), ['Keep']);
  });
});
