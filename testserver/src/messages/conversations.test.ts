import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';
import { clientOf } from '../testing/client';

let server: PlatformServer;

before(async () => {
  server = await startPlatformServer();
});
after(() => server.close());

const { newUser, call } = clientOf(() => server);

test('the conversation list: the peers the caller wrote with, newest first, a page at a time', async () => {
  const ana = newUser('ana_conv');
  const ben = newUser('ben_conv');
  const cal = newUser('cal_conv');
  const dm = (from: typeof ana, to: typeof ana, content: string) =>
    call(from, 'POST', '/send_message', { isDirect: true, receiverId: to.id, content });
  await dm(ana, ben, 'hi ben');
  await dm(cal, ana, 'hello ana');
  await dm(ben, ana, 'hi back');

  const list = await call(ana, 'GET', '/api/dm/conversations?page=1&limit=20');
  assert.equal(list.status, 200);
  const { conversations, total, page, limit } = list.body as {
    conversations: { otherUserId: string; otherUser: { username: string }; lastMessageContent: string; lastMessageAuthorId: string }[];
    total: number;
    page: number;
    limit: number;
  };
  assert.deepEqual([total, page, limit], [2, 1, 20]);
  assert.deepEqual(
    conversations.map((c) => [c.otherUserId, c.otherUser.username, c.lastMessageContent, c.lastMessageAuthorId]),
    [
      [ben.id, 'ben_conv', 'hi back', ben.id],
      [cal.id, 'cal_conv', 'hello ana', cal.id],
    ],
  );
  const second = await call(ana, 'GET', '/api/dm/conversations?page=2&limit=1');
  assert.deepEqual((second.body as { conversations: { otherUserId: string }[] }).conversations.map((c) => c.otherUserId), [cal.id]);
  // Nobody else's conversations, and nothing for a stranger.
  const stranger = newUser('dee_conv');
  assert.deepEqual((await call(stranger, 'GET', '/api/dm/conversations')).body, { success: true, conversations: [], page: 1, limit: 20, total: 0 });
});
