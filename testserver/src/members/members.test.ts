import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import type { Socket } from 'socket.io-client';
import { noteNewMessage } from '../messages/unread';
import type { PlatformServer } from '../server';
import { clientOf, gatewaySocket, next } from '../testing/client';
import { startRecordingServer, type Published } from '../testing/recordingServer';

let server: PlatformServer;
let published: Published[];
const open: Socket[] = [];

before(async () => {
  ({ server, published } = await startRecordingServer());
});
after(() => {
  for (const socket of open) socket.close();
  server.close();
});
beforeEach(() => {
  published.length = 0;
});

const { newUser, call, control } = clientOf(() => server);

async function newServer(owner: { token: string }) {
  const created = await call(owner, 'POST', '/create_server', { name: 'Guild' });
  return created.body as { server_id: string; server_ready: { channels: { channel_id: string }[] } };
}

async function signedIn(user: { token: string }): Promise<Socket> {
  const socket = gatewaySocket(server.url, user.token);
  open.push(socket);
  const ready = next(socket, 'SESSION_READY');
  await next(socket, 'connect');
  socket.emit('authenticate', { jwt: user.token });
  await ready;
  return socket;
}

describe('channels and unread counts', () => {
  test('create, update and delete need the right and echo the nonce to every member', async () => {
    const owner = newUser('chowner');
    const guest = newUser('chguest');
    const created = await newServer(owner);
    const record = server.world.servers.servers.get(created.server_id);
    record?.members.push(guest.id);
    const nonce = '1700000000000_abcdefghi';
    const refused = await call(guest, 'POST', '/create_channel', { name: 'x', type: 'text', serverId: created.server_id });
    assert.equal(refused.status, 403);
    const made = await call(owner, 'POST', '/create_channel', { name: 'news', type: 'text', serverId: created.server_id, nonce });
    assert.equal(made.status, 200);
    const channel = made.body.channel as { id: string };
    assert.deepEqual(
      published.filter((p) => p.event === 'CHANNEL_CREATE').map((p) => [p.userId, p.payload.nonce]),
      [[owner.id, nonce], [guest.id, nonce]],
    );
    const listed = await call(guest, 'GET', `/servers/${created.server_id}/channels`);
    assert.deepEqual((listed.body.channels as { name: string }[]).map((c) => c.name), ['general', 'news']);
    assert.equal((await call(owner, 'POST', '/update_channel', { serverId: created.server_id, channelId: channel.id, name: '' })).status, 400);
    assert.equal((await call(owner, 'POST', '/delete_channel', { serverId: created.server_id, channelId: channel.id, nonce })).status, 200);
    assert.equal(published.at(-1)?.event, 'CHANNEL_DELETE');
  });

  test('the server raises counts of other members and zeroes the reader on every connection', async () => {
    const owner = newUser('unowner');
    const reader = newUser('unreader');
    const created = await newServer(owner);
    const record = server.world.servers.servers.get(created.server_id);
    assert.ok(record);
    record.members.push(reader.id);
    const channelId = record.channels[0]?.id as string;
    noteNewMessage(server.world, record, channelId, owner.id);
    noteNewMessage(server.world, record, channelId, owner.id);
    assert.deepEqual((await call(reader, 'GET', `/api/unread/channel/${channelId}`)).body, { count: 2 });
    assert.deepEqual((await call(owner, 'GET', `/api/unread/channel/${channelId}`)).body, { count: 0 });
    published.length = 0;
    await call(reader, 'POST', '/api/unread/ack', { channelId, messageId: 'm1', isDm: false });
    assert.deepEqual((await call(reader, 'GET', `/api/unread/channel/${channelId}`)).body, { count: 0 });
    assert.deepEqual(published.map((p) => [p.userId, p.event, p.payload.count]), [[reader.id, 'UNREAD_COUNT_UPDATE', 0]]);
    assert.equal((await call(newUser('outsider'), 'POST', '/api/unread/mark-read', { channelId })).status, 404);
  });
});

describe('members', () => {
  test('a 300-member window is grouped, sliced and answered only to members', async () => {
    const owner = newUser('mlowner');
    const created = await newServer(owner);
    await control('members/seed', { serverId: created.server_id, count: 299, online: 40 });
    const socket = await signedIn(owner);
    const data = next(socket, 'MEMBER_LIST_DATA');
    socket.emit('REQUEST_MEMBER_LIST', { jwt: owner.token, serverId: created.server_id, rangeStart: 0, rangeEnd: 100 });
    const window = await data;
    assert.equal(window.totalItems, 302);
    assert.equal(window.memberCount, 300);
    assert.equal((window.items as unknown[]).length, 101);
    assert.deepEqual((window.items as { id: string; count?: number }[])[0], { type: 'group', id: '__online__', name: 'Online', count: 40 });

    const stranger = newUser('mlstranger');
    const other = await signedIn(stranger);
    const refused = next(other, 'MEMBER_LIST_DATA');
    other.emit('REQUEST_MEMBER_LIST', { jwt: stranger.token, serverId: created.server_id, rangeStart: 0, rangeEnd: 100 });
    assert.equal((await refused).error, 'Invalid request');
  });

  test('pages search by name; presence reaches subscribers; kick and ban need their rights', async () => {
    const owner = newUser('pgowner');
    const created = await newServer(owner);
    const seeded = await control('members/seed', { serverId: created.server_id, count: 12 });
    const page = await call(owner, 'GET', `/api/servers/${created.server_id}/members?page=2&limit=10&search=`);
    assert.deepEqual((page.body.data as { pagination: unknown }).pagination, { page: 2, totalPages: 2, total: 13, hasNext: false });
    const found = await call(owner, 'GET', `/api/servers/${created.server_id}/members?page=1&limit=10&search=member%200003`);
    assert.deepEqual(((found.body.data as { members: { name: string }[] }).members).map((m) => m.name), ['Member 0003']);

    const socket = await signedIn(owner);
    socket.emit('MEMBER_LIST_SUBSCRIBE', { jwt: owner.token, serverId: created.server_id, rangeStart: 0, rangeEnd: 100 });
    const target = (seeded.userIds as string[])[0] as string;
    const presence = next(socket, 'PRESENCE_UPDATE');
    await new Promise((resolve) => setTimeout(resolve, 50));
    await control('members/presence', { userId: target, isOnline: true });
    assert.deepEqual(await presence, { userId: target, isOnline: true, serverId: created.server_id, statusType: 'online', _seq: (await presence)._seq });

    assert.equal((await call(owner, 'POST', '/ban_member', { server_id: created.server_id, user_id: owner.id })).status, 403);
    assert.equal((await call(owner, 'POST', '/ban_member', { server_id: created.server_id, user_id: target })).status, 200);
    const record = server.world.servers.servers.get(created.server_id);
    assert.ok(record?.banned_users.includes(target));
    assert.ok(!record?.members.includes(target));
  });
});
