import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import type { Socket } from 'socket.io-client';
import type { PlatformServer } from '../server';
import { clientOf, gatewaySocket, next } from '../testing/client';
import { startRecordingServer, type Published } from '../testing/recordingServer';

let server: PlatformServer;
let published: Published[];
const sockets: Socket[] = [];

before(async () => {
  ({ server, published } = await startRecordingServer());
});
after(async () => {
  for (const socket of sockets) socket.close();
  await server.close();
});

const client = clientOf(() => server);

async function connect(user: { token: string }) {
  const socket = gatewaySocket(server.url, user.token);
  sockets.push(socket);
  const ready = next(socket, 'SESSION_READY');
  socket.emit('authenticate', { jwt: user.token });
  await ready;
  return socket;
}

test('a channel start reaches the other members under the names the server keeps', async () => {
  const ana = client.newUser('ana_typing');
  const bo = client.newUser('bo_typing');
  const outsider = client.newUser('out_typing');
  const created = await client.call(ana, 'POST', '/create_server', { name: 'Typing' });
  const serverId = created.body.server_id as string;
  await client.call(bo, 'POST', '/join_server_by_invite', { invite_code: created.body.invite_code, join_type: 'invite_code' });
  const channels = await client.call(ana, 'GET', `/servers/${serverId}/channels`);
  const channelId = (channels.body.channels as { id: string }[])[0]!.id;
  server.world.users.get(ana.id)!.name = 'Ana Reyes';

  const anaSocket = await connect(ana);
  const boSocket = await connect(bo);
  const outSocket = await connect(outsider);
  const seen = next(boSocket, 'TYPING_START');
  anaSocket.emit('startTyping', { jwt: ana.token, channelId, serverId, displayName: 'Somebody Else', userId: bo.id });
  const start = await seen;
  assert.deepEqual(
    { channelId: start.channelId, userId: start.userId, userName: start.userName, displayName: start.displayName },
    { channelId, userId: ana.id, userName: 'ana_typing', displayName: 'Ana Reyes' },
  );
  const stopped = next(boSocket, 'TYPING_STOP');
  anaSocket.emit('stopTyping', { jwt: ana.token, channelId, serverId });
  assert.equal((await stopped).userId, ana.id);
  const typingTo = (userId: string) => published.filter((p) => p.userId === userId && p.event.includes('TYPING'));
  assert.deepEqual([...typingTo(ana.id), ...typingTo(outsider.id)], []);
  outSocket.emit('startTyping', { jwt: outsider.token, channelId, serverId });
  const direct = next(boSocket, 'DM_TYPING_START');
  outSocket.emit('startDMTyping', { jwt: outsider.token, recipientId: bo.id });
  assert.equal((await direct).userId, outsider.id);
  assert.deepEqual(published.filter((p) => p.event === 'TYPING_START').map((p) => p.payload.userId), [ana.id]);
});
