import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import type { PlatformServer } from '../server';
import { clientOf, type TestUser as User } from '../testing/client';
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

const client = clientOf(() => server);
const { call } = client;
let users = 0;
const newUser = (): User => client.newUser(`chops${(users += 1)}`);

async function channelOf(owner: User, ...guests: User[]) {
  const created = await call(owner, 'POST', '/create_server', { name: 'Ops' });
  const { server_id: serverId, invite_code } = created.body as { server_id: string; invite_code: string };
  for (const guest of guests) await call(guest, 'POST', '/join_server_by_invite', { invite_code, join_type: 'invite_code' });
  const channelId = server.world.servers.servers.get(serverId)!.defaultChannelId;
  return { serverId, channelId };
}

const send = (user: User, channelId: string, content: string, nonce?: string) =>
  call(user, 'POST', '/send_message', { channelId, content, ...(nonce ? { nonce } : {}) });

test('slow mode refuses a second send with 429, its type and the seconds left; the owner is exempt', async () => {
  const owner = newUser();
  const member = newUser();
  const { serverId, channelId } = await channelOf(owner, member);
  const set = await call(owner, 'POST', '/update_channel', { serverId, channelId, slowModeSeconds: 30 });
  assert.equal(set.status, 200);
  assert.equal((set.body.channel as { slowModeSeconds: number }).slowModeSeconds, 30);

  assert.equal((await send(member, channelId, 'one', 'n-1')).status, 200);
  const refused = await send(member, channelId, 'two', 'n-2');
  assert.equal(refused.status, 429);
  assert.equal(refused.body.type, 'slowmode_active');
  const retryAfter = refused.body.retryAfter as number;
  assert.ok(retryAfter > 25 && retryAfter <= 30, String(retryAfter));
  assert.equal(refused.headers.get('retry-after'), String(retryAfter));
  // The first send repeated (its answer was lost) is answered, not refused.
  assert.equal((await send(member, channelId, 'one', 'n-1')).status, 200);
  assert.equal((await send(owner, channelId, 'a')).status, 200);
  assert.equal((await send(owner, channelId, 'b')).status, 200);
});

test('slow mode takes only whole seconds within its range', async () => {
  const owner = newUser();
  const { serverId, channelId } = await channelOf(owner);
  for (const slowModeSeconds of [-1, 1.5, '10', 21_601]) {
    const answer = await call(owner, 'POST', '/update_channel', { serverId, channelId, slowModeSeconds });
    assert.equal(answer.status, 400, String(slowModeSeconds));
  }
});

test('pins need the manage right; pinning tells the channel', async () => {
  const owner = newUser();
  const member = newUser();
  const { channelId } = await channelOf(owner, member);
  const id = (await send(member, channelId, 'pin me')).body.id as string;
  assert.equal((await call(member, 'PUT', `/api/channels/${channelId}/pins/${id}`, {})).status, 403);
  assert.equal((await call(owner, 'PUT', `/api/channels/${channelId}/pins/${id}`, {})).status, 200);
  const update = published.find((entry) => entry.event === 'MESSAGE_UPDATE');
  assert.equal((update?.payload as { isPinned?: boolean }).isPinned, true);
  await send(member, channelId, 'not pinned');
  const found = await call(owner, 'GET', `/api/search/messages?channel_id=${channelId}&q=*&pinned=true`);
  assert.deepEqual((found.body.messages as { id: string }[]).map((message) => message.id), [id]);
  assert.equal((await call(owner, 'DELETE', `/api/channels/${channelId}/pins/${id}`, {})).status, 200);
  assert.equal(server.world.messages.get(id)?.isPinned, false);
});

test('forwarding copies the text into another channel and answers the new id', async () => {
  const owner = newUser();
  const first = await channelOf(owner);
  const second = await channelOf(owner);
  const id = (await send(owner, first.channelId, 'travel')).body.id as string;
  const same = await call(owner, 'POST', `/api/channels/${first.channelId}/messages/${id}/forward`, {
    targetChannelId: first.channelId,
    serverId: first.serverId,
  });
  assert.equal(same.status, 400);
  const answer = await call(owner, 'POST', `/api/channels/${first.channelId}/messages/${id}/forward`, {
    targetChannelId: second.channelId,
    serverId: second.serverId,
  });
  assert.equal(answer.status, 200);
  const copy = server.world.messages.get(answer.body.id as string);
  assert.equal(copy?.channelId, second.channelId);
  assert.equal(copy?.content, 'travel');
  assert.equal((copy?.forwardedFrom as { messageId: string }).messageId, id);
  // A channel the caller cannot see is not a target.
  const stranger = newUser();
  const theirs = await channelOf(stranger);
  const refused = await call(owner, 'POST', `/api/channels/${first.channelId}/messages/${id}/forward`, {
    targetChannelId: theirs.channelId,
    serverId: theirs.serverId,
  });
  assert.equal(refused.status, 404);
});

test('a bulk delete removes the listed messages of that channel only, for moderators', async () => {
  const owner = newUser();
  const member = newUser();
  const { serverId, channelId } = await channelOf(owner, member);
  const other = await channelOf(owner);
  const ids = [];
  for (const content of ['a', 'b', 'c']) ids.push((await send(member, channelId, content)).body.id as string);
  const elsewhere = (await send(owner, other.channelId, 'keep')).body.id as string;
  const body = { messageIds: [ids[0], ids[1], elsewhere], serverId };
  assert.equal((await call(member, 'DELETE', `/api/channels/${channelId}/messages/bulk`, body)).status, 403);
  const answer = await call(owner, 'DELETE', `/api/channels/${channelId}/messages/bulk`, body);
  assert.equal(answer.status, 200);
  assert.equal(answer.body.deleted, 2);
  assert.equal(server.world.messages.get(ids[2]!)?.content, 'c');
  assert.equal(server.world.messages.get(elsewhere)?.content, 'keep');
  assert.equal(published.filter((entry) => entry.event === 'MESSAGE_DELETE').length >= 2, true);
});
