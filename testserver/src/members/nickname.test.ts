import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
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

const { newUser, call, control } = clientOf(() => server);
const ROLE = 'abcdefabcdefabcdefabcdef';

async function guild(tag: string) {
  const owner = newUser(`${tag}owner`);
  const member = newUser(`${tag}member`);
  const manager = newUser(`${tag}manager`);
  const created = await call(owner, 'POST', '/create_server', { name: 'Guild' });
  const serverId = created.body.server_id as string;
  server.world.servers.servers.get(serverId)?.members.push(member.id, manager.id);
  await control('servers/roles', {
    serverId,
    roles: [{ id: ROLE, name: 'Staff', permissions: String(1n << 3n) }],
    memberRoles: { [manager.id]: [ROLE] },
  });
  return { owner, member, manager, serverId };
}

const path = (serverId: string, userId: string) => `/api/servers/${serverId}/members/${userId}/nickname`;

test('members set and clear their own nickname; every member hears of it and pages carry it', async () => {
  const { owner, member, manager, serverId } = await guild('own');
  const set = await call(member, 'PATCH', path(serverId, member.id), { nickname: '  Captain  ' });
  assert.equal(set.status, 200);
  assert.deepEqual(
    published.filter((p) => p.event === 'SERVER_MEMBER_NICKNAME_UPDATE').map((p) => [p.userId, p.payload]),
    [owner, member, manager].map((user) => [user.id, { serverId, userId: member.id, nickname: 'Captain' }]),
  );
  const page = await call(owner, 'GET', `/api/servers/${serverId}/members?search=capt`);
  assert.deepEqual((page.body.data as { members: { id: string; nickname: string }[] }).members.map((m) => [m.id, m.nickname]), [[member.id, 'Captain']]);

  const sent = await call(member, 'POST', '/send_message', { channelId: server.world.servers.servers.get(serverId)?.channels[0]?.id, serverId, content: 'hi' });
  assert.equal(sent.body.senderName, 'Captain');

  assert.equal((await call(member, 'PATCH', path(serverId, member.id), { nickname: '' })).status, 200);
  assert.equal(published.at(-1)?.payload.nickname, '');
  assert.equal(server.world.servers.servers.get(serverId)?.nicknames.has(member.id), false);
});

test('another member’s nickname needs Manage Server; bad requests are refused', async () => {
  const { owner, member, manager, serverId } = await guild('other');
  const cases: [string, { token: string }, string, unknown, number][] = [
    ['a plain member renames another', member, manager.id, 'Boss', 403],
    ['a manager renames a member', manager, member.id, 'Newbie', 200],
    ['the owner renames the manager', owner, manager.id, 'Chief', 200],
    ['a name over 32 characters', member, member.id, 'x'.repeat(33), 400],
    ['a nickname that is not text', member, member.id, 7, 400],
    ['someone outside the server', owner, newUser('nkstranger').id, 'Ghost', 404],
  ];
  for (const [name, caller, target, nickname, status] of cases) {
    assert.equal((await call(caller, 'PATCH', path(serverId, target), { nickname })).status, status, name);
  }
  assert.equal((await call(newUser('nkoutsider'), 'PATCH', path(serverId, member.id), { nickname: 'x' })).status, 404);
  assert.deepEqual([...(server.world.servers.servers.get(serverId)?.nicknames ?? [])], [
    [member.id, 'Newbie'],
    [manager.id, 'Chief'],
  ]);
});
