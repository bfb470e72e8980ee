import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { TokenVerifier } from 'livekit-server-sdk';
import type { Socket } from 'socket.io-client';
import { newId } from '../ids';
import { PERMISSIONS } from '../../../web/src/lib/permissions/permissions';
import { startPlatformServer, type PlatformServer } from '../server';
import type { ServerRecord } from '../servers/store';
import { clientOf, gatewaySocket, next, type TestUser } from '../testing/client';

const MEDIA = { url: 'ws://127.0.0.1:7880', apiKey: 'test-key', apiSecret: 'test-secret-'.repeat(3) };

let server: PlatformServer;
const open: Socket[] = [];

before(async () => {
  server = await startPlatformServer({ media: MEDIA });
});
after(async () => {
  for (const socket of open) socket.disconnect();
  await server.close();
});
beforeEach(async () => {
  for (const socket of open.splice(0)) socket.disconnect();
  server.world.calls.calls.clear();
  await fetch(`${server.url}/__control/calls/faults`, { method: 'DELETE' });
});

const { newUser, call, control } = clientOf(() => server);

/** A gateway connection past its authentication. */
async function gateway(user: TestUser): Promise<Socket> {
  const socket = gatewaySocket(server.url, user.token);
  open.push(socket);
  await next(socket, 'connect');
  const ready = next(socket, 'SESSION_READY');
  socket.emit('authenticate', { jwt: user.token, suppressIntents: 0 });
  await ready;
  return socket;
}

/** A call-signalling connection: no token in its handshake. */
async function signalling(): Promise<Socket> {
  const socket = gatewaySocket(server.url, undefined);
  open.push(socket);
  await next(socket, 'connect');
  return socket;
}

function voiceConnect(socket: Socket, user: TestUser, callId: string, extra = {}) {
  const answer = Promise.race([
    next(socket, 'VOICE_SERVER_UPDATE').then((payload) => ({ ok: true as const, payload })),
    next(socket, 'voiceError').then((payload) => ({ ok: false as const, payload })),
  ]);
  socket.emit('voiceConnect', { jwt: user.token, callId, serverId: null, channelId: null, ...extra });
  return answer;
}

/** A server owned by `owner` with `members` and two voice channels. */
function voiceServer(owner: TestUser, members: TestUser[]) {
  const { world } = server;
  const record = world.servers.create(owner.id, {
    name: 'Voice',
    description: '',
    type: 'private',
    icon: null,
  });
  record.members.push(...members.map((m) => m.id));
  const now = new Date().toISOString();
  const channel = (name: string) => ({
    id: newId(),
    serverId: record.id,
    categoryId: null,
    name,
    type: 'voice',
    position: 1,
    createdAt: now,
    updatedAt: now,
    overwrites: [],
  });
  const lounge = channel('Lounge');
  const stage = channel('Stage');
  record.channels.push(lounge, stage);
  return { record, lounge, stage };
}

function deny(record: ServerRecord, channelId: string, flags: bigint) {
  const channel = record.channels.find((c) => c.id === channelId)!;
  channel.overwrites.push({ type: 'role', targetId: '@everyone', allow: '0', deny: String(flags) });
}

describe('REST', () => {
  test('every route answers 400 to a body of the wrong shape', async () => {
    const user = newUser('shape');
    const other = newUser('shape-peer');
    const created = await call(user, 'POST', '/api/calls-v2', {
      callType: 'dm',
      context: { recipientId: other.id },
    });
    const id = created.body.id as string;
    const cases: [string, string, unknown][] = [
      ['POST', '/api/calls-v2', [1]],
      ['POST', '/api/calls-v2', 'text'],
      ['POST', '/api/calls-v2', { callType: 'group', context: {} }],
      ['POST', '/api/calls-v2', { callType: 'dm' }],
      ['POST', '/api/calls-v2', { callType: 'dm', context: { recipientId: 5 } }],
      ['POST', '/api/calls-v2', { callType: 'dm', context: { recipientId: other.id }, config: [] }],
      [
        'POST',
        '/api/calls-v2',
        { callType: 'dm', context: { recipientId: other.id }, config: { isVideo: 'yes' } },
      ],
      [
        'POST',
        '/api/calls-v2',
        { callType: 'dm', context: { recipientId: other.id }, config: { maxParticipants: 0 } },
      ],
      ['POST', '/api/calls-v2', { callType: 'server_channel', context: { serverId: 'x' } }],
      ['POST', `/api/calls-v2/${id}/join`, [1]],
      ['POST', `/api/calls-v2/${id}/leave`, 'text'],
      ['POST', `/api/calls-v2/${id}/cancel`, 7],
      ['POST', '/api/calls-v2/not-an-id/join', {}],
      ['GET', '/api/calls-v2/not-an-id/participants', undefined],
      ['POST', '/move_member', { server_id: 'x' }],
      ['POST', '/move_member', [1]],
    ];
    for (const [method, path, body] of cases) {
      const answer = await call(user, method, path, body);
      assert.equal(answer.status, 400, `${method} ${path} ${JSON.stringify(body)}`);
      assert.equal(answer.body.success, false);
    }
  });

  test('the call control calls answer 400 to a body of the wrong shape', async () => {
    const user = newUser('controlled');
    const cases: [string, unknown][] = [
      ['withhold', [1]],
      ['withhold', { userId: user.id, withhold: 'yes' }],
      ['voice-errors', { userId: user.id, code: 'lower case' }],
      ['voice-errors', { userId: user.id, code: 'VOICE_X', times: 0 }],
      ['events', { userId: user.id, event: 'bad name!' }],
      ['events', { userId: user.id, event: 'X', payload: [1] }],
      ['refuse', { refuse: 1 }],
    ];
    for (const [path, body] of cases) {
      const response = await fetch(`${server.url}/__control/calls/${path}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
      assert.equal(response.status, 400, `${path} ${JSON.stringify(body)}`);
    }
  });

  test('a DM call rings, is answered, and ends for both when one leaves', async () => {
    const ana = newUser('ana');
    const ben = newUser('ben');
    const outsider = newUser('outsider');
    const [anaGateway, benGateway] = [await gateway(ana), await gateway(ben)];
    const rung = next(benGateway, 'CALL_CREATE');
    const created = await call(ana, 'POST', '/api/calls-v2', {
      callType: 'dm',
      context: { recipientId: ben.id, recipientName: 'ben' },
      config: { isVideo: true, maxParticipants: 2 },
    });
    assert.equal(created.status, 201);
    const id = created.body.id as string;
    assert.equal(created.body.callId, id);
    assert.equal(created.body.status, 'ringing');
    assert.deepEqual(created.body.ringing, [ben.id]);
    assert.equal((await rung).callId, id);

    const again = await call(ben, 'POST', '/api/calls-v2', {
      callType: 'dm',
      context: { recipientId: ana.id },
    });
    assert.equal(again.status, 200);
    assert.equal(again.body.id, id);

    assert.equal((await call(outsider, 'POST', `/api/calls-v2/${id}/join`)).status, 404);
    assert.equal((await call(ana, 'POST', `/api/calls-v2/${id}/join`)).status, 200);
    const answered = next(anaGateway, 'CALL_UPDATE');
    const joined = await call(ben, 'POST', `/api/calls-v2/${id}/join`);
    assert.equal(joined.body.status, 'active');
    assert.deepEqual((await answered).ringing, []);
    const listed = await call(ben, 'GET', `/api/calls-v2/${id}/participants`);
    assert.deepEqual(
      (listed.body.participants as { userId: string }[]).map((p) => p.userId).sort(),
      [ana.id, ben.id].sort(),
    );
    assert.equal((await call(outsider, 'GET', `/api/calls-v2/${id}/participants`)).status, 404);

    const ended = next(benGateway, 'CALL_END');
    const forgotten = next(anaGateway, 'CALL_DELETE');
    assert.equal((await call(ana, 'POST', `/api/calls-v2/${id}/leave`)).status, 200);
    assert.deepEqual(
      { callId: (await ended).callId, reason: (await ended).reason },
      { callId: id, reason: 'ended' },
    );
    assert.equal((await forgotten).callId, id);
    assert.equal((await call(ben, 'GET', `/api/calls-v2/${id}/participants`)).status, 404);
  });

  test('only the caller cancels a DM call: CALL_END "cancelled" to its side, CALL_DELETE to the rung', async () => {
    const ana = newUser('caller');
    const ben = newUser('callee');
    const [anaGateway, benGateway] = [await gateway(ana), await gateway(ben)];
    const created = await call(ana, 'POST', '/api/calls-v2', {
      callType: 'dm',
      context: { recipientId: ben.id },
    });
    const id = created.body.id as string;
    await call(ana, 'POST', `/api/calls-v2/${id}/join`);
    assert.equal((await call(ben, 'POST', `/api/calls-v2/${id}/cancel`)).status, 403);
    const ended = next(anaGateway, 'CALL_END');
    const deleted = next(benGateway, 'CALL_DELETE');
    assert.equal((await call(ana, 'POST', `/api/calls-v2/${id}/cancel`)).status, 200);
    assert.equal((await ended).reason, 'cancelled');
    assert.equal((await deleted).callId, id);
  });

  test("a voice channel's call has the channel's id and needs CONNECT", async () => {
    const owner = newUser('owner');
    const member = newUser('member');
    const { record, lounge, stage } = voiceServer(owner, [member]);
    deny(record, stage.id, PERMISSIONS.CONNECT);
    const created = await call(member, 'POST', '/api/calls-v2', {
      callType: 'server_channel',
      context: { serverId: record.id, channelId: lounge.id },
    });
    assert.equal(created.status, 201);
    assert.equal(created.body.id, lounge.id);
    assert.equal((await call(member, 'POST', `/api/calls-v2/${lounge.id}/join`)).status, 200);
    assert.equal((await call(member, 'POST', `/api/calls-v2/${stage.id}/join`)).status, 403);
    assert.equal((await call(owner, 'POST', `/api/calls-v2/${stage.id}/join`)).status, 200);
    const outsider = newUser('stranger');
    assert.equal((await call(outsider, 'POST', `/api/calls-v2/${lounge.id}/join`)).status, 404);
    assert.equal((await call(owner, 'POST', `/api/calls-v2/${lounge.id}/cancel`)).status, 400);
  });

  test('moving a member needs MOVE_MEMBERS and tells the member with VOICE_CHANNEL_MOVE', async () => {
    const owner = newUser('mover');
    const member = newUser('moved');
    const { record, lounge, stage } = voiceServer(owner, [member]);
    const memberGateway = await gateway(member);
    await call(member, 'POST', `/api/calls-v2/${lounge.id}/join`);
    const body = {
      server_id: record.id,
      user_id: member.id,
      from_channel_id: lounge.id,
      to_channel_id: stage.id,
    };
    assert.equal((await call(member, 'POST', '/move_member', body)).status, 403);
    const moved = next(memberGateway, 'VOICE_CHANNEL_MOVE');
    assert.equal((await call(owner, 'POST', '/move_member', body)).status, 200);
    assert.deepEqual(await moved, {
      fromChannelId: lounge.id,
      toChannelId: stage.id,
      toCallId: stage.id,
      toChannelName: 'Stage',
      serverId: record.id,
      serverMute: false,
      serverDeaf: false,
      _seq: (await moved)._seq,
    });
  });
});

describe('signalling', () => {
  test('voiceConnect answers a media token for the room "call-<id>" with the rights as sources', async () => {
    const owner = newUser('speaker');
    const member = newUser('listener');
    const { record, lounge } = voiceServer(owner, [member]);
    deny(record, lounge.id, PERMISSIONS.SPEAK | PERMISSIONS.USE_CAMERA);
    const verifier = new TokenVerifier(MEDIA.apiKey, MEDIA.apiSecret);
    const sources = async (user: TestUser) => {
      const answer = await voiceConnect(await signalling(), user, lounge.id, {
        serverId: record.id,
        channelId: lounge.id,
      });
      assert.ok(answer.ok, JSON.stringify(answer.payload));
      assert.equal(answer.payload.callId, lounge.id);
      assert.equal(answer.payload.endpoint, MEDIA.url);
      const claims = await verifier.verify(answer.payload.token as string);
      assert.equal(claims.sub, user.id);
      assert.equal(claims.video?.roomJoin, true);
      assert.equal(claims.video?.room, `call-${lounge.id}`);
      return claims.video?.canPublishSources;
    };
    assert.deepEqual(await sources(owner), [
      'microphone',
      'camera',
      'screen_share',
      'screen_share_audio',
    ]);
    assert.deepEqual(await sources(member), ['screen_share', 'screen_share_audio']);
  });

  test('voiceError codes: bad token, unknown call, no CONNECT, bad shape', async () => {
    const owner = newUser('host');
    const member = newUser('guest');
    const other = newUser('intruder');
    const { record, stage } = voiceServer(owner, [member]);
    deny(record, stage.id, PERMISSIONS.CONNECT);
    const socket = await signalling();
    const codeOf = async (user: TestUser, callId: unknown, extra = {}) => {
      const answer = await voiceConnect(socket, user, callId as string, extra);
      return answer.ok ? 'answered' : answer.payload.code;
    };
    assert.equal(await codeOf({ ...member, token: 'forged' }, stage.id), 'VOICE_UNAUTHORIZED');
    assert.equal(await codeOf(member, newId()), 'VOICE_CALL_NOT_FOUND');
    assert.equal(await codeOf(member, stage.id), 'VOICE_PERMISSION_DENIED');
    assert.equal(await codeOf(member, 42), 'VOICE_INVALID_REQUEST');
    assert.equal(await codeOf(member, stage.id, { selfMute: 'yes' }), 'VOICE_INVALID_REQUEST');
    // The connection belongs to the user whose token came first.
    assert.equal(await codeOf(other, stage.id), 'VOICE_UNAUTHORIZED');
  });

  test('control calls withhold the answer, script voiceErrors and send events', async () => {
    const ana = newUser('faulty');
    const ben = newUser('faulty-peer');
    const created = await call(ana, 'POST', '/api/calls-v2', {
      callType: 'dm',
      context: { recipientId: ben.id },
    });
    const id = created.body.id as string;
    const socket = await signalling();
    await control('calls/voice-errors', { userId: ana.id, code: 'VOICE_TEST', message: 'no' });
    assert.deepEqual((await voiceConnect(socket, ana, id)).payload, {
      code: 'VOICE_TEST',
      message: 'no',
    });
    await control('calls/withhold', { userId: ana.id, withhold: true });
    const seen: string[] = [];
    socket.onAny((event: string) => seen.push(event));
    socket.emit('voiceConnect', { jwt: ana.token, callId: id });
    const foreign = next(socket, 'VOICE_SERVER_UPDATE');
    const sent = await control('calls/events', {
      userId: ana.id,
      event: 'VOICE_SERVER_UPDATE',
      payload: { callId: 'another', token: 't' },
    });
    assert.equal(sent.sent, 1);
    assert.equal((await foreign).callId, 'another');
    assert.deepEqual(seen, ['VOICE_SERVER_UPDATE']);
    await control('calls/withhold', { userId: ana.id, withhold: false });
    assert.ok((await voiceConnect(socket, ana, id)).ok);
  });

  test('a dropped call connection sees a transport close; refused handshakes are counted', async () => {
    const ana = newUser('dropped');
    const socket = await signalling();
    socket.emit('authenticate', { jwt: ana.token });
    await next(socket, 'authenticated');
    await fetch(`${server.url}/__control/calls/handshakes`, { method: 'DELETE' });
    await control('calls/refuse', { refuse: true });
    const closed = next<string>(socket, 'disconnect');
    assert.equal((await control('calls/drop', { userId: ana.id })).dropped, 1);
    assert.equal(await closed, 'transport close');
    socket.connect();
    assert.equal((await next<Error>(socket, 'connect_error')).message, 'Call signalling unavailable');
    const counted = await fetch(`${server.url}/__control/calls/handshakes`);
    assert.equal(((await counted.json()) as { handshakes: number[] }).handshakes.length, 1);
  });

  test('participants hear each other join and leave; CALL_SYNC lists the calls at sign-in', async () => {
    const owner = newUser('first');
    const member = newUser('second');
    const { record, lounge } = voiceServer(owner, [member]);
    const context = { serverId: record.id, channelId: lounge.id };
    const first = await signalling();
    assert.ok((await voiceConnect(first, owner, lounge.id, context)).ok);
    const heard = next<{ participants: { userId: string }[] }>(first, 'participantJoined');
    const second = await signalling();
    assert.ok((await voiceConnect(second, member, lounge.id, context)).ok);
    assert.deepEqual(
      (await heard).participants.map((p) => p.userId),
      [owner.id, member.id],
    );
    const sync = gatewaySocket(server.url, member.token);
    open.push(sync);
    await next(sync, 'connect');
    const synced = next<{ calls: { id: string }[] }>(sync, 'CALL_SYNC');
    sync.emit('authenticate', { jwt: member.token, suppressIntents: 0 });
    assert.deepEqual((await synced).calls.map((c) => c.id), [lounge.id]);

    const left = next<{ userId: string; remainingParticipants: unknown[] }>(first, 'participantLeft');
    second.emit('voiceDisconnect', { jwt: member.token });
    assert.equal((await left).userId, member.id);
    const ended = next(sync, 'CALL_CHANNEL_END');
    first.emit('voiceDisconnect', { jwt: owner.token });
    assert.equal((await ended).callId, lounge.id);
  });

  test('one voice connection per user: another call leaves the first, a new connection can leave', async () => {
    const owner = newUser('hopper');
    const { record, lounge, stage } = voiceServer(owner, []);
    const first = await signalling();
    assert.ok((await voiceConnect(first, owner, lounge.id, { serverId: record.id })).ok);
    assert.ok((await voiceConnect(first, owner, stage.id, { serverId: record.id })).ok);
    assert.equal(server.world.calls.calls.has(lounge.id), false, 'the first call ended when left');
    // After a reconnect the user's next connection is not the one that joined.
    first.disconnect();
    const second = await signalling();
    const ownerGateway = await gateway(owner);
    const ended = next(ownerGateway, 'CALL_CHANNEL_END');
    second.emit('voiceDisconnect', { jwt: owner.token });
    assert.equal((await ended).callId, stage.id);
  });

  test('server mute needs MUTE_MEMBERS and reaches the members as VOICE_STATE_UPDATE', async () => {
    const owner = newUser('moderator');
    const member = newUser('muted');
    const { record, lounge } = voiceServer(owner, [member]);
    const ownerGateway = await gateway(owner);
    const memberGateway = await gateway(member);
    await call(member, 'POST', `/api/calls-v2/${lounge.id}/join`);
    await call(owner, 'POST', `/api/calls-v2/${lounge.id}/join`);
    const request = { targetUserId: owner.id, serverId: record.id, channelId: lounge.id };
    const refused = next<{ message: string }>(memberGateway, 'error');
    memberGateway.emit('serverMuteUser', { jwt: member.token, ...request });
    assert.equal((await refused).message, 'You do not have permission to mute members');
    const update = next<{ userId: string; serverMute: boolean }>(memberGateway, 'VOICE_STATE_UPDATE');
    ownerGateway.emit('serverMuteUser', { jwt: owner.token, ...request, targetUserId: member.id });
    assert.deepEqual(
      { userId: (await update).userId, serverMute: (await update).serverMute },
      { userId: member.id, serverMute: true },
    );
  });

  test("voiceStateUpdate sets the user's own flags in their voice call and tells its members", async () => {
    const owner = newUser('watcher');
    const member = newUser('talker');
    const { record, lounge } = voiceServer(owner, [member]);
    const ownerGateway = await gateway(owner);
    const memberGateway = await gateway(member);
    const notInCall = next<{ message: string }>(memberGateway, 'error');
    memberGateway.emit('voiceStateUpdate', { jwt: member.token, selfMute: true });
    assert.equal((await notInCall).message, 'Not in a voice call');
    assert.ok((await voiceConnect(await signalling(), member, lounge.id, { serverId: record.id, channelId: lounge.id })).ok);
    const badShape = next<{ message: string }>(memberGateway, 'error');
    memberGateway.emit('voiceStateUpdate', { jwt: member.token, selfMute: 'yes' });
    assert.equal((await badShape).message, 'The voice flags must be true or false');
    const status = next<{ participants: { userId: string; selfMute: boolean; selfVideo: boolean }[] }>(ownerGateway, 'CALL_STATUS_UPDATE');
    memberGateway.emit('voiceStateUpdate', { jwt: member.token, selfMute: true, selfVideo: true });
    const entry = (await status).participants.find((p) => p.userId === member.id);
    assert.deepEqual({ selfMute: entry?.selfMute, selfVideo: entry?.selfVideo }, { selfMute: true, selfVideo: true });
  });
});
