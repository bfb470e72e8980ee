import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import type { Socket } from 'socket.io-client';
import { startPlatformServer, type PlatformServer } from '../server';
import { clientOf, gatewaySocket, next } from '../testing/client';

let server: PlatformServer;
const open: Socket[] = [];

before(async () => {
  server = await startPlatformServer({
    gatewayTiming: { replayLimit: 3, reconnectCloseDelayMs: 10 },
  });
});
after(async () => {
  for (const socket of open) socket.disconnect();
  await server.close();
});
beforeEach(() => {
  for (const socket of open.splice(0)) socket.disconnect();
  server.gateway.received.length = 0;
});

const { newUser } = clientOf(() => server);

function connect(jwt: unknown, extra: Record<string, unknown> = {}): Socket {
  const socket = gatewaySocket(server.url, jwt, extra);
  open.push(socket);
  return socket;
}

/** Events of the given names, in arrival order. */
function collect(socket: Socket, names: string[]) {
  const seen: { event: string; payload: Record<string, unknown> }[] = [];
  socket.onAny((event: string, payload: Record<string, unknown>) => {
    if (names.includes(event)) seen.push({ event, payload });
  });
  return seen;
}

async function authenticated(user: { token: string }) {
  const socket = connect(user.token);
  await next(socket, 'connect');
  const ready = next<{ sessionId: string; user: { username: string } }>(socket, 'SESSION_READY');
  socket.emit('authenticate', { jwt: user.token, suppressIntents: 0 });
  const { sessionId } = await next<{ sessionId: string }>(socket, 'authenticated');
  return { socket, sessionId, ready: await ready };
}

const settle = (ms = 100) => new Promise((resolve) => setTimeout(resolve, ms));

describe('handshake', () => {
  const refused: [string, () => unknown][] = [
    ['a malformed token', () => 'not-a-token'],
    [
      'an expired token',
      () => server.tokens.sign(server.world.users.get(newUser('late').id)!, -10),
    ],
    [
      'a token of an unknown user',
      () =>
        server.tokens.sign({ id: '0123456789abcdef01234567', username: 's', email: 's@x' }, 3600),
    ],
  ];
  for (const [name, token] of refused) {
    test(`${name} is refused`, async () => {
      const error = await next<Error>(connect(token()), 'connect_error');
      assert.equal(error.message, 'Invalid or expired token');
    });
  }

  test('without a token a connection is for call signalling only: no gateway events reach it', async () => {
    const user = newUser('caller');
    const socket = connect(undefined);
    await next(socket, 'connect');
    const seen = collect(socket, ['SESSION_READY', 'heartbeatAck', 'MESSAGE_CREATE']);
    socket.emit('heartbeat', { jwt: user.token, userId: user.id, activeServerId: null });
    server.gateway.inject(user.id, 'MESSAGE_CREATE', { id: 'm1' });
    // Answers come in order, so whatever came before "authenticated" has arrived by then.
    const answer = next<{ userId: string }>(socket, 'authenticated');
    socket.emit('authenticate', { jwt: user.token, suppressIntents: 0 });
    assert.deepEqual(await answer, { userId: user.id });
    assert.deepEqual(seen, []);
    assert.deepEqual(
      server.gateway.connections().map(({ kind, userId }) => ({ kind, userId })),
      [{ kind: 'call', userId: user.id }],
    );
  });

  test('a browser origin outside the app and the dev origins is refused', async () => {
    const user = newUser('origin');
    const error = await next<Error>(
      connect(user.token, { extraHeaders: { Origin: 'http://evil.example' } }),
      'connect_error',
    );
    assert.ok(error);
    const allowed = connect(user.token, { extraHeaders: { Origin: 'vornel-app://localhost' } });
    await next(allowed, 'connect');
  });

  test('"authenticate" answers "authenticated" with a session id and then SESSION_READY', async () => {
    const user = newUser('ana');
    const { sessionId, ready } = await authenticated(user);
    assert.match(sessionId, /^[0-9a-f]{24}$/);
    assert.equal(ready.sessionId, sessionId);
    assert.equal(ready.user.username, 'ana');
    assert.equal('email' in ready.user, false);
  });
});

describe('messages', () => {
  test('heartbeats are acknowledged unless acknowledgements are withheld', async () => {
    const user = newUser('beat');
    const { socket } = await authenticated(user);
    socket.emit('heartbeat', { jwt: user.token, userId: user.id, activeServerId: null });
    await next(socket, 'heartbeatAck');
    server.gateway.withholdAcks(user.id, true);
    const acks = collect(socket, ['heartbeatAck']);
    socket.emit('heartbeat', { jwt: user.token, userId: user.id, activeServerId: null });
    await settle();
    assert.deepEqual(acks, []);
    server.gateway.withholdAcks(user.id, false);
  });

  test("a message with no token or another user's token is recorded and ignored", async () => {
    const user = newUser('own');
    const other = newUser('other');
    const { socket } = await authenticated(user);
    const acks = collect(socket, ['heartbeatAck']);
    socket.emit('heartbeat', { userId: user.id });
    socket.emit('heartbeat', { jwt: other.token, userId: user.id });
    socket.emit('setActiveServer', { serverId: 's1' });
    await settle();
    assert.deepEqual(acks, []);
    assert.deepEqual(
      server.gateway.received
        .filter((m) => m.userId === user.id && m.event !== 'authenticate')
        .map(({ event, token, payload }) => ({ event, token, payload })),
      [
        { event: 'heartbeat', token: 'none', payload: { userId: user.id } },
        { event: 'heartbeat', token: 'valid', payload: { userId: user.id } },
        { event: 'setActiveServer', token: 'none', payload: { serverId: 's1' } },
      ],
    );
  });

  test('"ping" asks for an acknowledgement and records the answer', async () => {
    const user = newUser('pinged');
    const { socket } = await authenticated(user);
    socket.on('ping', (_payload: unknown, ack: (answer: unknown) => void) =>
      ack({ pong: true, userId: user.id }),
    );
    assert.equal(server.gateway.ping(user.id), 1);
    await settle();
    assert.deepEqual(
      server.gateway.received.filter((m) => m.event === 'ping:ack').map((m) => m.payload),
      [{ pong: true, userId: user.id }],
    );
  });
});

describe('events and resume', () => {
  test('injected events carry one sequence per user and reach only that user', async () => {
    const ana = newUser('seqa');
    const bob = newUser('seqb');
    const a1 = await authenticated(ana);
    const a2 = await authenticated(ana);
    const b = await authenticated(bob);
    const seen = [a1, a2, b].map(({ socket }) => collect(socket, ['MESSAGE_CREATE']));
    assert.equal(server.gateway.inject(ana.id, 'MESSAGE_CREATE', { id: 'm1' }), 1);
    assert.equal(server.gateway.inject(ana.id, 'MESSAGE_CREATE', { id: 'm2' }), 2);
    assert.equal(server.gateway.inject(bob.id, 'MESSAGE_CREATE', { id: 'm3' }), 1);
    await settle();
    const seqs = seen.map((list) => list.map((e) => [e.payload.id, e.payload._seq]));
    assert.deepEqual(seqs, [
      [
        ['m1', 1],
        ['m2', 2],
      ],
      [
        ['m1', 1],
        ['m2', 2],
      ],
      [['m3', 1]],
    ]);
  });

  test('a resume replays the events above the last sequence, then "resumed"', async () => {
    const user = newUser('resumer');
    const first = await authenticated(user);
    server.gateway.inject(user.id, 'MESSAGE_CREATE', { id: 'seen' });
    await settle();
    first.socket.disconnect();
    server.gateway.inject(user.id, 'MESSAGE_CREATE', { id: 'missed-1' });
    server.gateway.inject(user.id, 'MESSAGE_UPDATE', { id: 'missed-2' });

    const second = await authenticated(user);
    assert.notEqual(second.sessionId, first.sessionId);
    const seen = collect(second.socket, ['MESSAGE_CREATE', 'MESSAGE_UPDATE', 'resumed']);
    second.socket.emit('resume', { jwt: user.token, sessionId: first.sessionId, lastSeq: 1 });
    await settle();
    server.gateway.inject(user.id, 'MESSAGE_CREATE', { id: 'live' });
    await settle();
    assert.deepEqual(
      seen.map((e) => [
        e.event,
        e.payload.id ?? e.payload.sessionId,
        e.payload._seq ?? e.payload.fullSync,
      ]),
      [
        ['MESSAGE_CREATE', 'missed-1', 2],
        ['MESSAGE_UPDATE', 'missed-2', 3],
        ['resumed', second.sessionId, false],
        ['MESSAGE_CREATE', 'live', 4],
      ],
    );
  });

  for (const [name, session, lastSeq] of [
    ['an unknown session', 'feedfeedfeedfeedfeedfeed', 0],
    ['a sequence older than the kept events', null, 0],
    ['a sequence from the future', null, 99],
  ] as const) {
    test(`a resume with ${name} asks for a full sync`, async () => {
      const user = newUser(`full${lastSeq}${session ? 'u' : ''}`);
      const first = await authenticated(user);
      for (let i = 0; i < 5; i++) server.gateway.inject(user.id, 'TASK_UPDATE', { i });
      await settle();
      first.socket.disconnect();
      const second = await authenticated(user);
      const seen = collect(second.socket, ['TASK_UPDATE', 'resumed']);
      second.socket.emit('resume', {
        jwt: user.token,
        sessionId: session ?? first.sessionId,
        lastSeq,
      });
      await settle();
      assert.deepEqual(seen, [
        { event: 'resumed', payload: { sessionId: second.sessionId, fullSync: true } },
      ]);
    });
  }
});

describe('closing connections', () => {
  test('RECONNECT_REQUIRED is delivered, then the server closes the connection', async () => {
    const user = newUser('moved');
    const { socket } = await authenticated(user);
    const required = next(socket, 'RECONNECT_REQUIRED');
    const closed = next<string>(socket, 'disconnect');
    assert.equal(server.gateway.requireReconnect(user.id, 1500, 'deploy'), 1);
    assert.deepEqual(await required, { delay: 1500, reason: 'deploy' });
    assert.equal(await closed, 'io server disconnect');
  });

  test('drop closes the transport as a lost network would', async () => {
    const user = newUser('dropped');
    const { socket } = await authenticated(user);
    const closed = next<string>(socket, 'disconnect');
    assert.equal(server.gateway.drop(user.id), 1);
    assert.equal(await closed, 'transport close');
  });
});

describe('control API', () => {
  async function control(path: string, body?: unknown) {
    const response = await fetch(`${server.url}/__control/gateway/${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: response.status, body: (await response.json()) as Record<string, unknown> };
  }

  test('injects events and lists connections', async () => {
    const user = newUser('ctl');
    const { socket, sessionId } = await authenticated(user);
    const event = next<Record<string, unknown>>(socket, 'CHANNEL_CREATE');
    const injected = await control('events', {
      userId: user.id,
      event: 'CHANNEL_CREATE',
      payload: { id: 'c1' },
    });
    assert.deepEqual(injected, { status: 201, body: { seq: 1 } });
    assert.deepEqual(await event, { id: 'c1', _seq: 1 });
    const { body } = await control('connections');
    const mine = (
      body.connections as { userId: string; sessionId: string; transport: string }[]
    ).filter((c) => c.userId === user.id);
    assert.deepEqual(
      mine.map((c) => [c.sessionId, c.transport]),
      [[sessionId, 'websocket']],
    );
  });

  for (const [path, body, status] of [
    ['events', { userId: '0123456789abcdef01234567', event: 'X' }, 404],
    ['events', { userId: 'bad', event: 'X' }, 404],
    ['acks', { withhold: 'yes' }, 400],
    ['reconnect-required', { delay: -1 }, 400],
    ['reconnect-required', { delay: 1.5 }, 400],
    ['events', { event: 'bad name!' }, 400],
    ['events', { event: 'X', payload: [1] }, 400],
  ] as const) {
    test(`${path} ${JSON.stringify(body)} answers ${status}`, async () => {
      const user = newUser(`bad${status}`);
      const withUser = 'userId' in body ? body : { ...body, userId: user.id };
      assert.equal((await control(path, withUser)).status, status);
    });
  }
});
