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
const events = (name: string) => published.filter((p) => p.event === name);
type Rows = { [key: string]: any }[];
const rows = (value: unknown) => value as Rows;

describe('friends', () => {
  test('a request, its acceptance and the end of the friendship reach both users with the nonce', async () => {
    const ana = newUser('sana');
    const ben = newUser('sben');
    const sent = await call(ana, 'POST', '/friends/add', { friendId: ben.id, message: 'hi', nonce: 'n1' });
    assert.equal(sent.status, 200);
    assert.deepEqual(events('FRIEND_REQUEST_CREATE').map((p) => [p.userId, p.payload.nonce, p.payload.senderId]), [
      [ana.id, 'n1', ana.id],
      [ben.id, 'n1', ana.id],
    ]);
    const pending = await call(ben, 'GET', '/friends/requests');
    assert.equal(rows(pending.body.requests)[0]!.sender.username, 'sana');
    assert.equal(rows((await call(ana, 'GET', '/friends/sent-requests')).body.sent_requests).length, 1);
    assert.equal((await call(ben, 'GET', `/friends/status/${ana.id}`)).body.status, 'pending');
    assert.equal((await call(ana, 'GET', `/friends/status/${ben.id}`)).body.status, 'sent');
    assert.equal((await call(ana, 'POST', '/friends/add', { friendId: ben.id })).status, 409);

    assert.equal((await call(ben, 'POST', '/friends/requests/accept', { senderId: ana.id, nonce: 'n2' })).status, 200);
    assert.deepEqual(events('FRIEND_ADD').map((p) => [p.userId, p.payload.friendId, p.payload.status]), [
      [ana.id, ben.id, 'friends'],
      [ben.id, ana.id, 'friends'],
    ]);
    const list = await call(ana, 'GET', '/friends/list');
    assert.deepEqual([list.body.total, rows(list.body.friends)[0]!.userId, rows(list.body.friends)[0]!.profile.name], [1, ben.id, 'sben']);
    assert.equal(rows((await call(ben, 'GET', '/friends/requests')).body.requests).length, 0);

    assert.equal((await call(ana, 'POST', '/friends/remove', { friendId: ben.id, nonce: 'n3' })).status, 200);
    assert.equal(events('FRIEND_REMOVE').length, 2);
    assert.equal((await call(ben, 'GET', `/friends/status/${ana.id}`)).body.status, 'none');
  });

  test('a block ends the friendship, refuses requests and direct messages either way, and lifts', async () => {
    const ana = newUser('bana');
    const ben = newUser('bben');
    await call(ana, 'POST', '/friends/add', { friendId: ben.id });
    await call(ben, 'POST', '/friends/requests/accept', { senderId: ana.id });
    assert.equal((await call(ana, 'POST', '/friends/block', { userId: ben.id })).status, 200);
    assert.deepEqual(events('FRIEND_ADD').filter((p) => p.payload.status === 'blocked').map((p) => p.userId), [ana.id]);
    assert.equal((await call(ben, 'GET', '/friends/list')).body.total, 0);
    assert.equal((await call(ben, 'GET', `/friends/status/${ana.id}`)).body.status, 'blocked_by');
    assert.equal((await call(ben, 'POST', '/friends/add', { friendId: ana.id })).status, 403);
    const blocked = await call(ana, 'GET', '/friends/blocked');
    assert.deepEqual([blocked.body.count, rows(blocked.body.blockedUsers)[0]!.id], [1, ben.id]);
    for (const [from, to] of [[ana, ben], [ben, ana]] as const) {
      const refused = await call(from, 'POST', '/send_message', { content: 'hello', isDirect: true, receiverId: to.id });
      assert.deepEqual([refused.status, refused.body.type], [403, 'dm_privacy_blocked']);
    }
    assert.equal((await call(ana, 'POST', '/friends/unblock', { userId: ben.id })).status, 200);
    const sent = await call(ben, 'POST', '/send_message', { content: 'hello', isDirect: true, receiverId: ana.id });
    assert.equal(sent.status, 200);
  });

  test('refuses requests to oneself, to nobody and with a malformed nonce', async () => {
    const ana = newUser('rana');
    for (const body of [{ friendId: ana.id }, { friendId: 'f'.repeat(24) }, { friendId: 'x' }, { friendId: newUser('rben').id, nonce: 'bad nonce' }]) {
      const answer = await call(ana, 'POST', '/friends/add', body);
      assert.ok([400, 404].includes(answer.status), JSON.stringify(body));
    }
  });
});

describe('notes', () => {
  test('a note is trimmed, kept for the next session and a blank one removes it', async () => {
    const ana = newUser('nana');
    const ben = newUser('nben');
    const path = `/api/users/notes/${ben.id}`;
    assert.equal((await call(ana, 'PUT', path, { note: '  likes chess ' })).body.note, 'likes chess');
    assert.deepEqual(events('USER_NOTE_UPDATE').map((p) => [p.userId, p.payload]), [[ana.id, { id: ben.id, note: 'likes chess' }]]);
    assert.equal((await call(ana, 'PUT', path, { note: '   ' })).body.note, null);
    assert.equal((await call(ana, 'PUT', path, { note: 5 })).status, 400);
  });
});

describe('deleting a conversation', () => {
  test('it leaves only the caller\'s list, until the next message', async () => {
    const ana = newUser('dana');
    const ben = newUser('dben');
    await call(ben, 'POST', '/send_message', { content: 'one', isDirect: true, receiverId: ana.id });
    const list = async (who: typeof ana) => rows((await call(who, 'GET', '/api/dm/conversations')).body.conversations).map((c) => c.otherUserId);
    assert.equal((await call(ana, 'DELETE', `/api/dm/${ben.id}/conversation`)).status, 200);
    assert.deepEqual(events('DM_CONVERSATION_DELETE').map((p) => [p.userId, p.payload.otherUserId]), [[ana.id, ben.id]]);
    assert.deepEqual(await list(ana), []);
    assert.deepEqual(await list(ben), [ana.id]);
    await call(ben, 'POST', '/send_message', { content: 'two', isDirect: true, receiverId: ana.id });
    assert.deepEqual(await list(ana), [ben.id]);
    assert.equal((await call(ana, 'DELETE', '/api/dm/nobody/conversation')).status, 404);
  });
});
