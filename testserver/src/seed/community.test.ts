import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';
import { gatewaySocket, next, restCall } from '../testing/client';
import { seedCommunity, type SeededSignIn } from './community';

let server: PlatformServer;
let seeded: SeededSignIn;

before(async () => {
  server = await startPlatformServer();
  const { world } = server;
  seeded = world.store.run(() => seedCommunity(world));
});
after(() => server.close());

type Json = Record<string, any>;

const rest = (method: string, path: string, body?: unknown, token?: string) =>
  restCall(server.url, method, path, body, token);

test('the seeded sign-in opens a server with categories, roles, history, presences', async () => {
  const login = await rest('POST', '/api/auth/login', seeded);
  assert.equal(login.status, 200, JSON.stringify(login.body));
  const token = login.body.accessToken as string;
  assert.equal((await rest('GET', '/api/auth/status', undefined, token)).status, 200);

  const socket = gatewaySocket(server.url, token);
  const ready = next<{ servers: Record<string, Json> }>(socket, 'SESSION_READY');
  socket.emit('authenticate', { jwt: token, suppressIntents: 0 });
  const [entry] = Object.values((await ready).servers) as Json[];
  socket.close();
  assert.ok(entry);
  assert.equal(entry.server.name, seeded.serverName);
  const names = (list: Json[]) => list.map((item) => item.name);
  assert.deepEqual(names(entry.categories), ['Information', 'Text Channels', 'Gaming']);
  const categoryIds = new Set(entry.categories.map((category: Json) => category.id));
  assert.ok(entry.channels.every((channel: Json) => categoryIds.has(channel.category_id)));
  assert.deepEqual(names(entry.server.custom_roles), ['Moderator', 'Member']);

  let total = 0;
  const contents = new Set<string>();
  for (const channel of entry.channels as Json[]) {
    const path = `/api/messages/${channel.channel_id}?limit=100`;
    const page = await rest('GET', path, undefined, token);
    assert.equal(page.status, 200);
    total += page.body.messages.length;
    for (const message of page.body.messages) contents.add(message.content);
  }
  assert.ok(total >= 300, `${total} messages`);
  assert.ok([...contents].some((text) => text.includes('```')), 'a code block');
  assert.ok([...contents].some((text) => text.includes('**')), 'bold text');

  const path = `/api/servers/${entry.server.id}/members?limit=50`;
  const { members } = (await rest('GET', path, undefined, token)).body.data as {
    members: Json[];
  };
  const online = members.filter((member) => member.isOnline);
  assert.ok(online.length >= 2 && online.length < members.length, JSON.stringify(members));
});
