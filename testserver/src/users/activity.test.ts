import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import type { PlatformServer } from '../server';
import { clientOf, gatewaySocket, next, type TestUser } from '../testing/client';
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
const PATH = '/api/users/activity';
const HASH = 'ab'.repeat(16);
const GAME = { name: 'Alpha Quest', type: 'playing', appId: '1001', iconHash: HASH };
const FIELDS = ['activityName', 'activityType', 'activityAppId', 'activityIconHash'] as const;

const updates = () => published.filter((p) => p.event === 'PRESENCE_UPDATE');
const seenBy = (user: TestUser) =>
  updates()
    .filter((p) => p.userId === user.id)
    .map((p) => FIELDS.map((key) => p.payload[key]));

async function friends(a: TestUser, b: TestUser): Promise<void> {
  await call(a, 'POST', '/friends/add', { friendId: b.id });
  assert.equal((await call(b, 'POST', '/friends/requests/accept', { senderId: a.id })).status, 200);
}

async function waitFor(check: () => boolean, what: string): Promise<void> {
  for (let tries = 0; tries < 200 && !check(); tries += 1) await new Promise((r) => setTimeout(r, 10));
  assert.ok(check(), what);
}

describe('activity', () => {
  test('a report reaches the user, friends and server members; a withdraw sends nulls', async () => {
    const ana = newUser('act-ana');
    const ben = newUser('act-ben');
    const cat = newUser('act-cat');
    const stranger = newUser('act-stranger');
    await friends(ana, ben);
    const created = await call(ana, 'POST', '/create_server', { name: 'Guild' });
    await call(cat, 'POST', '/join_server_by_invite', { invite_code: created.body.invite_code });
    published.length = 0;

    const set = await call(ana, 'POST', PATH, GAME);
    assert.equal(set.status, 200);
    const playing = ['Alpha Quest', 'playing', '1001', HASH];
    for (const user of [ana, ben, cat]) assert.deepEqual(seenBy(user), [playing], user.id);
    assert.deepEqual(seenBy(stranger), []);
    assert.match(String(updates()[0]?.payload.activityStartedAt), /^\d{4}-\d\d-\d\dT/);

    const friendList = await call(ben, 'GET', '/friends/list');
    const entry = (friendList.body.friends as Record<string, unknown>[])[0];
    assert.deepEqual(FIELDS.map((key) => entry?.[key]), playing);
    const profile = await call(ben, 'GET', `/get_profile/${ana.id}`);
    assert.deepEqual(FIELDS.map((key) => profile.body[key]), playing);
    assert.deepEqual((profile.body.recentActivities as Record<string, unknown>[]).map((a) => [a.name, a.endedAt]), [['Alpha Quest', undefined]]);

    published.length = 0;
    assert.equal((await call(ana, 'DELETE', PATH)).status, 200);
    for (const user of [ana, ben, cat]) assert.deepEqual(seenBy(user), [[null, null, null, null]]);
    const after = await call(ben, 'GET', `/get_profile/${ana.id}`);
    assert.equal(after.body.activityName, null);
    const recent = after.body.recentActivities as Record<string, unknown>[];
    assert.deepEqual(recent.map((a) => [a.name, a.appId, a.iconHash, typeof a.endedAt]), [['Alpha Quest', '1001', HASH, 'string']]);

    published.length = 0;
    assert.equal((await call(ana, 'DELETE', PATH)).status, 200);
    assert.deepEqual(updates(), [], 'a second withdraw has nothing to tell');
  });

  test('a track without an id or icon hash travels with null parts; the same activity keeps its start', async () => {
    const ana = newUser('act-track');
    await call(ana, 'POST', PATH, { name: 'Song Two', type: 'listening', appId: '', iconHash: '' });
    const first = updates()[0]?.payload;
    assert.deepEqual([first?.activityType, first?.activityAppId, first?.activityIconHash], ['listening', null, null]);
    await call(ana, 'POST', PATH, { name: 'Song Two', type: 'listening' });
    assert.equal(updates()[1]?.payload.activityStartedAt, first?.activityStartedAt);
  });

  test('an invisible user\'s activity reaches only the user; visible again, others see it', async () => {
    const ana = newUser('act-inv');
    const ben = newUser('act-inv-friend');
    await friends(ana, ben);
    await call(ana, 'PUT', '/api/users/status/custom', { statusType: 'invisible' });
    published.length = 0;
    await call(ana, 'POST', PATH, GAME);
    assert.deepEqual(seenBy(ben), []);
    assert.equal(seenBy(ana).length, 1);
    const hidden = await call(ben, 'GET', `/get_profile/${ana.id}`);
    assert.deepEqual([hidden.body.statusType, hidden.body.activityName, hidden.body.recentActivities], ['offline', null, []]);
    const list = await call(ben, 'GET', '/friends/list');
    assert.equal((list.body.friends as Record<string, unknown>[])[0]?.activityName, null);

    published.length = 0;
    await call(ana, 'PUT', '/api/users/status/custom', { statusType: 'online' });
    assert.deepEqual(seenBy(ben), [['Alpha Quest', 'playing', '1001', HASH]]);
  });

  test('ends when the user\'s last gateway connection closes', async () => {
    const ana = newUser('act-gw');
    const ben = newUser('act-gw-friend');
    await friends(ana, ben);
    const sockets = [gatewaySocket(server.url, ana.token), gatewaySocket(server.url, ana.token)];
    await Promise.all(sockets.map((socket) => next(socket, 'connect')));
    await call(ana, 'POST', PATH, GAME);
    published.length = 0;
    sockets[0]?.disconnect();
    await waitFor(() => server.gateway.connections().filter((c) => c.userId === ana.id).length === 1, 'one connection left');
    assert.deepEqual(seenBy(ben), [], 'another connection is still open');
    sockets[1]?.disconnect();
    await waitFor(() => seenBy(ben).length === 1, 'the withdrawal reached the friend');
    assert.deepEqual(seenBy(ben), [[null, null, null, null]]);
  });

  test('refuses bodies of the wrong shape with a plain message', async () => {
    const ana = newUser('act-bad');
    const cases: [string, unknown][] = [
      ['no name', { type: 'playing' }],
      ['blank name', { name: '  ', type: 'playing' }],
      ['long name', { name: 'x'.repeat(129), type: 'playing' }],
      ['name not text', { name: 5, type: 'playing' }],
      ['unknown type', { name: 'A', type: 'coding' }],
      ['no type', { name: 'A' }],
      ['app id with letters', { name: 'A', type: 'playing', appId: '12a' }],
      ['app id a number', { name: 'A', type: 'playing', appId: 12 }],
      ['short hash', { name: 'A', type: 'playing', iconHash: 'abc' }],
      ['hash not hex', { name: 'A', type: 'playing', iconHash: 'g'.repeat(32) }],
      ['a path for a hash', { name: 'A', type: 'playing', iconHash: '../../../../etc/passwd' }],
    ];
    for (const [what, body] of cases) {
      const answer = await call(ana, 'POST', PATH, body);
      assert.equal(answer.status, 400, what);
      assert.equal(typeof answer.body.message, 'string', what);
    }
    assert.deepEqual(updates(), []);
    assert.equal((await call(ana, 'POST', PATH, { ...GAME, name: 'y'.repeat(128) })).status, 200);
    const anonymous = await fetch(`${server.url}${PATH}`, { method: 'POST', body: JSON.stringify(GAME) });
    assert.equal(anonymous.status, 401);
  });
});

describe('game icons', () => {
  test('well-formed ids answer a small image, with its type and nosniff', async () => {
    const answer = await fetch(`${server.url}/api/game-icon/1001/${HASH}`);
    assert.equal(answer.status, 200);
    assert.equal(answer.headers.get('content-type'), 'image/svg+xml');
    assert.equal(answer.headers.get('x-content-type-options'), 'nosniff');
    const body = await answer.text();
    assert.match(body, /^<svg /);
    const other = await (await fetch(`${server.url}/api/game-icon/1001/${'cd'.repeat(16)}`)).text();
    assert.notEqual(other, body, 'each game its own colours');
  });

  test('anything else is not found', async () => {
    for (const path of [
      `/api/game-icon/10a1/${HASH}`,
      '/api/game-icon/1001/abc',
      `/api/game-icon/1001/${'z'.repeat(32)}`,
      `/api/game-icon/..%2F..%2Fetc/${HASH}`,
      `/api/game-icon/1001/${HASH}/extra`,
      '/api/game-icon/1001',
    ]) {
      assert.equal((await fetch(`${server.url}${path}`)).status, 404, path);
    }
  });
});
