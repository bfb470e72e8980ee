import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import type { PlatformServer } from '../server';
import { clientOf, type TestUser } from '../testing/client';
import { startRecordingServer } from '../testing/recordingServer';

let server: PlatformServer;
before(async () => {
  ({ server } = await startRecordingServer());
});
after(() => server.close());

const client = clientOf(() => server);
type Found = { id: string; content: string; channelName: string | null };
type Answer = { messages: Found[]; total: number };

const DAY = Date.UTC(2026, 2, 10);
const at = (hours: number) => new Date(DAY + hours * 3_600_000).toISOString();

describe('message search', () => {
  let owner: TestUser;
  let guest: TestUser;
  let outsider: TestUser;
  let serverId: string;
  let channelId: string;

  before(async () => {
    owner = client.newUser('searchowner');
    guest = client.newUser('searchguest');
    outsider = client.newUser('searchoutsider');
    const created = await client.call(owner, 'POST', '/create_server', { name: 'Finders' });
    const body = created.body as { server_id: string; invite_code: string };
    serverId = body.server_id;
    await client.call(guest, 'POST', '/join_server_by_invite', { invite_code: body.invite_code, join_type: 'invite_code' });
    channelId = server.world.servers.servers.get(serverId)!.defaultChannelId;
    await client.control('messages/seed', {
      channelId,
      messages: [
        { authorId: owner.id, content: 'deploy plan for monday', createdAt: at(1) },
        { authorId: guest.id, content: 'see https://example.invalid/plan', createdAt: at(2) },
        { authorId: guest.id, content: 'hello @searchowner, the deploy is done', createdAt: at(30) },
        { authorId: owner.id, content: 'deploy deploy deploy', createdAt: at(50) },
      ],
    });
  });

  async function search(user: TestUser, query: string): Promise<Answer> {
    const answer = await client.call(user, 'GET', `/api/search/messages?${query}`);
    assert.equal(answer.status, 200, JSON.stringify(answer.body));
    return answer.body as unknown as Answer;
  }
  const contents = (answer: Answer) => answer.messages.map((message) => message.content);

  test('each filter narrows the channel', async () => {
    const cases: [string, string[]][] = [
      ['q=deploy', ['deploy deploy deploy', 'hello @searchowner, the deploy is done', 'deploy plan for monday']],
      ['q=deploy&sort=oldest', ['deploy plan for monday', 'hello @searchowner, the deploy is done', 'deploy deploy deploy']],
      ['q=*&author_name=searchguest', ['hello @searchowner, the deploy is done', 'see https://example.invalid/plan']],
      ['q=*&has=link', ['see https://example.invalid/plan']],
      ['q=*&mentions=searchowner', ['hello @searchowner, the deploy is done']],
      [`q=*&after=${at(24)}&before=${at(48)}`, ['hello @searchowner, the deploy is done']],
      ['q=*&pinned=true', []],
      ['q=*&channel_name=general&limit=1&offset=3', ['deploy plan for monday']],
    ];
    for (const [query, expected] of cases) {
      assert.deepEqual(contents(await search(owner, `channel_id=${channelId}&${query}`)), expected, query);
    }
  });

  test('relevance counts the words; the total counts every page', async () => {
    const found = await search(owner, `server_id=${serverId}&q=deploy&sort=relevant&limit=1`);
    assert.deepEqual(contents(found), ['deploy deploy deploy']);
    assert.equal(found.total, 3);
    assert.equal(found.messages[0]?.channelName, 'general');
  });

  test('outsiders learn nothing; bad parameters are refused', async () => {
    const hidden = await client.call(outsider, 'GET', `/api/search/messages?channel_id=${channelId}&q=deploy`);
    assert.equal(hidden.status, 404);
    const bad = await client.call(owner, 'GET', `/api/search/messages?channel_id=${channelId}&q=x&before=soon`);
    assert.equal(bad.status, 400);
  });

  test('a direct conversation is searched between its two users', async () => {
    await client.control('messages/seed', {
      userId: owner.id,
      peerId: guest.id,
      messages: [{ authorId: guest.id, content: 'private deploy note', createdAt: at(3) }],
    });
    const answer = await client.call(owner, 'GET', `/api/search/dm?user_id=${guest.id}&q=deploy`);
    assert.deepEqual(contents(answer.body as unknown as Answer), ['private deploy note']);
  });
});
