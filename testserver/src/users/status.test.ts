import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import type { PlatformServer } from '../server';
import { clientOf } from '../testing/client';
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
const PATH = '/api/users/status/custom';

describe('custom status', () => {
  test('reaches the user and the members of the user\'s servers; others see invisible as offline', async () => {
    const ana = newUser('ana');
    const ben = newUser('ben');
    const stranger = newUser('stranger');
    const created = await call(ana, 'POST', '/create_server', { name: 'Guild' });
    await call(ben, 'POST', '/join_server_by_invite', { invite_code: created.body.invite_code });

    const set = await call(ana, 'PUT', PATH, { statusType: 'dnd', statusText: 'Focus', statusEmoji: '🎧' });
    assert.equal(set.status, 200);
    const updates = () => published.filter((p) => p.event === 'PRESENCE_UPDATE');
    assert.deepEqual(
      updates().map((p) => [p.userId, p.payload.statusType, p.payload.statusText]),
      [[ana.id, 'dnd', 'Focus'], [ben.id, 'dnd', 'Focus']],
    );
    const profile = await call(ben, 'GET', `/get_profile?userId=${ana.id}`);
    assert.equal(profile.body.statusType, 'dnd');
    assert.equal(profile.body.statusText, 'Focus');

    published.length = 0;
    await call(ana, 'PUT', PATH, { statusType: 'invisible', statusText: 'Focus' });
    assert.deepEqual(
      updates().map((p) => [p.userId, p.payload]),
      [
        [ana.id, { userId: ana.id, isOnline: false, statusType: 'invisible', statusText: 'Focus', statusEmoji: '🎧' }],
        [ben.id, { userId: ana.id, isOnline: false, statusType: 'offline' }],
      ],
    );
    assert.ok(!updates().some((p) => p.userId === stranger.id));
    const seen = await call(ben, 'GET', `/get_profile?userId=${ana.id}`);
    assert.deepEqual([seen.body.isOnline, seen.body.statusType, seen.body.statusText], [false, 'offline', undefined]);
  });

  test('refuses unknown statuses and over-long texts', async () => {
    const ana = newUser('ana2');
    for (const body of [
      { statusType: 'offline' },
      {},
      { statusType: 'online', statusText: 'x'.repeat(129) },
      { statusType: 'online', statusText: 5 },
    ]) {
      const answer = await call(ana, 'PUT', PATH, body);
      assert.equal(answer.status, 400, JSON.stringify(body));
    }
    assert.equal((await call(ana, 'PUT', PATH, { statusType: 'idle', statusText: 'y'.repeat(128) })).status, 200);
  });
});

describe('custom status text on a status change', () => {
  test('a body with only the status keeps the text and emoji; null or empty clears them', async () => {
    const ana = newUser('keeper');
    await call(ana, 'PUT', PATH, { statusType: 'online', statusText: 'Raiding', statusEmoji: '🐉' });
    const idle = await call(ana, 'PUT', PATH, { statusType: 'idle' });
    assert.deepEqual([idle.body.statusText, idle.body.statusEmoji], ['Raiding', '🐉']);
    const own = await call(ana, 'GET', `/get_profile?userId=${ana.id}`);
    assert.deepEqual([own.body.statusType, own.body.statusText], ['idle', 'Raiding']);
    for (const [body, text, emoji] of [
      [{ statusType: 'online', statusText: null }, '', '🐉'],
      [{ statusType: 'online', statusText: 'Back', statusEmoji: '' }, 'Back', ''],
    ] as const) {
      const answer = await call(ana, 'PUT', PATH, body);
      assert.deepEqual([answer.body.statusText, answer.body.statusEmoji], [text, emoji], JSON.stringify(body));
    }
  });
});
