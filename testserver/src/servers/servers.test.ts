import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import type { PlatformServer } from '../server';
import { clientOf, gatewaySocket } from '../testing/client';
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

async function newServer(owner: { token: string }, name = 'Guild') {
  const created = await call(owner, 'POST', '/create_server', { name });
  assert.equal(created.status, 201);
  return created.body as {
    server_id: string;
    invite_code: string;
    server_ready: Record<string, unknown>;
  };
}

const ROLE = 'aaaaaaaaaaaaaaaaaaaaaaaa';

describe('servers', () => {
  test('create answers a hydration entry with an owner seed; join, leave and delete echo to members', async () => {
    const owner = newUser('owner1');
    const guest = newUser('guest1');
    const created = await newServer(owner);
    const seed = created.server_ready.permission_seed as { ownerId: string };
    assert.equal(seed.ownerId, owner.id);
    const ready = published.find((p) => p.event === 'SERVER_READY');
    assert.deepEqual(ready && [ready.userId, ready.payload.serverId, ready.payload.serverEntry], [
      owner.id,
      created.server_id,
      created.server_ready,
    ]);

    const joined = await call(guest, 'POST', '/join_server_by_invite', {
      invite_code: created.invite_code,
      join_type: 'invite_code',
    });
    assert.equal(joined.status, 200);
    assert.equal(joined.body.server_id, created.server_id);
    const again = await call(guest, 'POST', '/join_server_by_invite', {
      invite_code: created.invite_code,
      join_type: 'invite_code',
    });
    assert.equal(again.status, 409);

    const update = await call(owner, 'POST', '/update_server', {
      server_id: created.server_id,
      name: 'Renamed',
      nonce: '1700000000000_abcdefghi',
    });
    assert.equal(update.status, 200);
    const echoes = published.filter((p) => p.event === 'SERVER_UPDATE');
    assert.deepEqual(
      echoes.map((p) => [p.userId, p.payload.name, p.payload.nonce]),
      [
        [owner.id, 'Renamed', '1700000000000_abcdefghi'],
        [guest.id, 'Renamed', '1700000000000_abcdefghi'],
      ],
    );

    assert.equal(
      (await call(owner, 'POST', '/leave_server', { server_id: created.server_id })).status,
      400,
    );
    assert.equal(
      (await call(guest, 'POST', '/leave_server', { server_id: created.server_id })).status,
      200,
    );
    const deleted = await call(owner, 'POST', '/delete_server', {
      server_id: created.server_id,
      nonce: 'n-1',
    });
    assert.equal(deleted.status, 200);
    const deletes = published.filter((p) => p.event === 'SERVER_DELETE');
    assert.deepEqual(
      deletes.map((p) => [p.userId, p.payload]),
      [[owner.id, { id: created.server_id, nonce: 'n-1' }]],
    );
  });

  test('rights are enforced by the server: roles, bits above 32, owner-only deletion, outsiders', async () => {
    const owner = newUser('owner2');
    const member = newUser('member2');
    const outsider = newUser('outsider2');
    const { server_id, invite_code } = await newServer(owner);
    await call(member, 'POST', '/join_server_by_invite', { invite_code, join_type: 'invite_code' });

    const rename = () => call(member, 'POST', '/update_server', { server_id, name: 'X' });
    const kick = () => call(member, 'POST', '/remove_member', { server_id, user_id: owner.id });
    const roles = (permissions: bigint) =>
      control('servers/roles', {
        serverId: server_id,
        roles: [{ id: ROLE, name: 'Mod', permissions: String(permissions) }],
        memberRoles: { [member.id]: [ROLE] },
      });

    assert.equal((await rename()).status, 403);
    // Bits 32 and above do not carry MANAGE_SERVER (bit 3).
    await roles((1n << 35n) | (1n << 40n));
    assert.equal((await rename()).status, 403);
    await roles(1n << 3n);
    assert.equal((await rename()).status, 200);
    assert.equal((await call(member, 'POST', '/delete_server', { server_id })).status, 403);
    // MANAGE_SERVER implies kicking, but never of the owner.
    assert.equal((await kick()).status, 403);
    assert.equal(
      (await call(outsider, 'POST', '/update_server', { server_id, name: 'Y' })).status,
      404,
    );
    assert.equal(
      (await call(outsider, 'GET', `/get_invite_code?server_id=${server_id}`)).status,
      404,
    );
  });

  test('a kick reaches the kicked user and the remaining members', async () => {
    const owner = newUser('owner3');
    const member = newUser('member3');
    const { server_id, invite_code } = await newServer(owner, 'Kickers');
    await call(member, 'POST', '/join_server_by_invite', { invite_code, join_type: 'invite_code' });
    published.length = 0;
    const kicked = await call(owner, 'POST', '/remove_member', { server_id, user_id: member.id });
    assert.equal(kicked.status, 200);
    assert.deepEqual(
      published.map((p) => [p.userId === member.id ? 'member' : 'owner', p.event]),
      [
        ['member', 'SERVER_MEMBER_KICK'],
        ['owner', 'SERVER_MEMBER_REMOVE'],
      ],
    );
    assert.equal(published[0]?.payload.serverName, 'Kickers');
  });

  test('SESSION_READY carries servers, channels, roles, seeds and unread counts', async () => {
    const owner = newUser('owner4');
    const member = newUser('member4');
    const { server_id, invite_code } = await newServer(owner, 'Ready');
    await call(member, 'POST', '/join_server_by_invite', { invite_code, join_type: 'invite_code' });
    await control('servers/roles', {
      serverId: server_id,
      roles: [{ id: ROLE, name: 'High', permissions: String(1n << 40n) }],
      memberRoles: { [member.id]: [ROLE] },
    });
    const entry = server.world.servers.servers.get(server_id);
    const channelId = entry?.channels[0]?.id as string;
    await control('servers/unread', {
      serverId: server_id,
      userId: member.id,
      counts: { [channelId]: 3 },
    });

    const socket = gatewaySocket(server.url, member.token);
    try {
      const ready = new Promise<Record<string, unknown>>((resolve) =>
        socket.once('SESSION_READY', resolve),
      );
      socket.once('connect', () => socket.emit('authenticate', { jwt: member.token }));
      const payload = (await ready) as { servers: Record<string, Record<string, unknown>> };
      const mine = payload.servers[server_id] as {
        server: { name: string; custom_roles: { id: string }[] };
        channels: { channel_id: string; name: string }[];
        permission_seed: { myRoleIds: string[]; roles: { permissions: string }[] };
        unread_counts: Record<string, number>;
      };
      assert.deepEqual(Object.keys(payload.servers), [server_id]);
      assert.equal(mine.server.name, 'Ready');
      assert.deepEqual(
        mine.server.custom_roles.map((r) => r.id),
        [ROLE],
      );
      assert.deepEqual(
        mine.channels.map((c) => [c.channel_id, c.name]),
        [[channelId, 'general']],
      );
      assert.deepEqual(mine.permission_seed.myRoleIds, [ROLE]);
      assert.equal(mine.permission_seed.roles[0]?.permissions, String(1n << 40n));
      assert.deepEqual(mine.unread_counts, { [channelId]: 3 });
    } finally {
      socket.disconnect();
    }
  });
});

describe('join refusals', () => {
  test('each refusal carries its type', async () => {
    const owner = newUser('refusing-owner');
    const guest = newUser('refused-guest');
    const open = await newServer(owner, 'Open');
    const closed = await call(owner, 'POST', '/create_server', { name: 'Closed', type: 'private' });
    const join = (body: Record<string, unknown>) => call(guest, 'POST', '/join_server_by_invite', body);

    const cases: [Record<string, unknown>, number, string][] = [
      [{ invite_code: 'nosuchcode' }, 404, 'invite_code_not_found'],
      [{ join_type: 'server_id', server_id: 'ffffffffffffffffffffffff' }, 404, 'server_not_found'],
      [{ join_type: 'server_id', server_id: closed.body.server_id }, 403, 'server_not_public'],
    ];
    for (const [body, status, type] of cases) {
      const answer = await join(body);
      assert.deepEqual([answer.status, answer.body.type], [status, type], JSON.stringify(body));
    }

    await control('servers/invite-expiry', { serverId: open.server_id, expiresAt: '2000-01-01T00:00:00Z' });
    const expired = await join({ invite_code: open.invite_code });
    assert.deepEqual([expired.status, expired.body.type], [410, 'invite_code_expired']);
    await control('servers/invite-expiry', { serverId: open.server_id, expiresAt: null });

    await call(owner, 'POST', '/ban_member', { server_id: open.server_id, user_id: guest.id });
    const banned = await join({ invite_code: open.invite_code });
    assert.deepEqual([banned.status, banned.body.type], [403, 'user_banned']);
  });

  test('a server created private is private', async () => {
    const owner = newUser('private-owner');
    const created = await call(owner, 'POST', '/create_server', { name: 'Hidden', type: 'private' });
    const found = await call(owner, 'GET', `/discover/server/${created.body.server_id}`);
    assert.equal(found.body.type, 'private');
  });
});
