import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { SocketService as Service } from './socketService';
import { FakeSocket } from './testing/fakeSocket';

const sockets = vi.hoisted(() => [] as FakeSocket[]);

vi.mock('socket.io-client', async () =>
  (await import('./testing/fakeSocket')).recordingIo(sockets),
);

const TOKEN = 'token-1';
let service: Service;
let routed: { event: string; payload: unknown }[];

beforeEach(async () => {
  vi.useFakeTimers({ now: 1_000_000 });
  vi.spyOn(Math, 'random').mockReturnValue(0.5);
  sockets.length = 0;
  vi.resetModules();
  const session = await import('./session');
  session.registerRealtimeSession({
    getJWT: () => TOKEN,
    currentToken: () => TOKEN,
    snapshot: () => ({ isAuthenticated: true, userId: 'u1' }),
    subscribe: () => () => {},
  });
  ({ socketService: service } = await import('./socketService'));
  routed = [];
  service.setRouter((event, payload) => routed.push({ event, payload }));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const last = () => sockets[sockets.length - 1]!;

/** Opens a connection and authenticates it with the given session id. */
function authenticated(sessionId = 'A'): FakeSocket {
  service.connect('u1');
  const socket = last();
  socket.open();
  socket.fire('authenticated', { sessionId });
  return socket;
}

function warned(text: string): boolean {
  return vi
    .mocked(console.warn)
    .mock.calls.some((call) => call.some((part) => String(part).includes(text)));
}

describe('connect', () => {
  test('opens the library connection with the client-driven options and the token', async () => {
    expect(service.connect('u1')).toBe(true);
    const socket = last();
    expect(socket.url).toBe('http://127.0.0.1:8787');
    expect(socket.options).toMatchObject({
      reconnection: false,
      timeout: 20_000,
      autoConnect: true,
      transports: ['websocket', 'polling'],
      tryAllTransports: true,
    });
    expect(await socket.handshakeAuth()).toEqual({ jwt: TOKEN });
    socket.open();
    expect(socket.sentOf('authenticate')).toEqual([{ jwt: TOKEN, suppressIntents: 0 }]);
  });

  test.each([
    { name: 'no user id', calls: [{ user: '', after: 0, result: false }], sockets: 0 },
    {
      name: 'a second call within the cooldown',
      calls: [
        { user: 'u1', after: 0, result: true },
        { user: 'u1', after: 500, result: false },
      ],
      sockets: 1,
    },
    {
      name: 'a second call after the cooldown while still opening',
      calls: [
        { user: 'u1', after: 0, result: true },
        { user: 'u1', after: 2000, result: true },
      ],
      sockets: 2,
    },
    {
      name: 'another user within the cooldown',
      calls: [
        { user: 'u1', after: 0, result: true },
        { user: 'u2', after: 100, result: true },
      ],
      sockets: 2,
    },
  ])('$name', ({ calls, sockets: count }) => {
    for (const { user, after, result } of calls) {
      vi.advanceTimersByTime(after);
      expect(service.connect(user)).toBe(result);
    }
    expect(sockets).toHaveLength(count);
  });

  test('the same user while connected keeps the connection; another user replaces it', () => {
    const first = authenticated();
    vi.advanceTimersByTime(5000);
    expect(service.connect('u1')).toBe(true);
    expect(sockets).toHaveLength(1);
    expect(service.connect('u2')).toBe(true);
    expect(sockets).toHaveLength(2);
    expect(first.closed).toBe(true);
    expect(service.userId).toBe('u2');
  });

  test('disconnect forgets the user and the resumable session and stays down', () => {
    const socket = authenticated('A');
    socket.fire('MESSAGE_CREATE', { _seq: 4 });
    service.disconnect();
    expect(socket.closed).toBe(true);
    expect([service.userId, service._sessionId, service._lastGlobalSeq]).toEqual([null, null, 0]);
    vi.advanceTimersByTime(60_000);
    expect(sockets).toHaveLength(1);
  });
});

describe('status', () => {
  test('a first connect is "connecting"; only a connection that was up can be "lost"', () => {
    const seen: string[] = [];
    service.subscribeStatus(() => seen.push(service.status()));
    expect(service.status()).toBe('down');

    service.connect('u1');
    last().fire('connect_error', new Error('refused'));
    vi.advanceTimersByTime(2_000);
    expect(sockets).toHaveLength(2);
    last().open();
    last().fire('disconnect', 'transport close');
    vi.advanceTimersByTime(2_000);
    last().open();
    service.disconnect();
    vi.advanceTimersByTime(2_000);
    service.connect('u2');
    expect(seen).toEqual(['connecting', 'up', 'lost', 'up', 'down', 'connecting']);
  });

  test('a ghost connection torn down after a missed acknowledgement counts as lost', () => {
    authenticated();
    vi.advanceTimersByTime(service.HEARTBEAT_ACK_TIMEOUT);
    expect(service.status()).toBe('lost');
  });
});

describe('generation guard', () => {
  test.each([
    ['connect', []],
    ['authenticated', [{ sessionId: 'OLD' }]],
    ['MESSAGE_CREATE', [{ _seq: 99 }]],
    ['disconnect', ['transport close']],
    ['RECONNECT_REQUIRED', [{ delay: 10 }]],
  ] as const)('a late %s of a replaced connection changes nothing', (event, args) => {
    const old = authenticated('A');
    vi.advanceTimersByTime(3000);
    service.connect('u2');
    const current = last();
    current.open();
    current.fire('authenticated', { sessionId: 'B' });
    const before = {
      isConnected: service.isConnected,
      sessionId: service._sessionId,
      seq: service._lastGlobalSeq,
      routed: routed.length,
    };
    old.fireLate(event, ...args);
    vi.advanceTimersByTime(10_000);
    expect({
      isConnected: service.isConnected,
      sessionId: service._sessionId,
      seq: service._lastGlobalSeq,
      routed: routed.length,
    }).toEqual(before);
    expect(sockets).toHaveLength(2);
  });
});

describe('listeners registered with on', () => {
  test('a callback added while the connection opens is called once per event', () => {
    service.connect('u1');
    const socket = last();
    const callback = vi.fn();
    service.on('authenticated', callback);
    socket.open();
    socket.fire('authenticated', { sessionId: 'A' });
    expect(callback).toHaveBeenCalledTimes(1);
  });

  test('a callback follows every new connection, once each, until removed', () => {
    const callback = vi.fn();
    const remove = service.on('VOICE_STATE_UPDATE', callback);
    const first = authenticated();
    first.fire('VOICE_STATE_UPDATE', { n: 1 });
    vi.advanceTimersByTime(3000);
    service.connect('u2');
    const second = last();
    second.open();
    second.fire('VOICE_STATE_UPDATE', { n: 2 });
    expect(callback.mock.calls).toEqual([[{ n: 1 }], [{ n: 2 }]]);
    remove();
    second.fire('VOICE_STATE_UPDATE', { n: 3 });
    expect(callback).toHaveBeenCalledTimes(2);
  });
});

describe('resume bookkeeping', () => {
  test('the session id and last sequence are resumed after a reconnect', () => {
    const first = authenticated('A');
    expect(first.sentOf('resume')).toEqual([]);
    first.fire('MESSAGE_CREATE', { _seq: 5 });
    first.fire('MESSAGE_CREATE', { _seq: 3 });
    first.fire('PRESENCE_UPDATE', { _seq: 'x' });
    expect(service._lastGlobalSeq).toBe(5);
    expect(routed.map((r) => r.event)).not.toContain('SOCKET_RECONNECTED');

    first.connected = false;
    first.fire('disconnect', 'transport close');
    vi.advanceTimersByTime(2000);
    const second = last();
    expect(second).not.toBe(first);
    second.open();
    second.fire('authenticated', { sessionId: 'B' });

    expect(second.sentOf('resume')).toEqual([{ jwt: TOKEN, sessionId: 'A', lastSeq: 5 }]);
    expect([service._sessionId, service._lastGlobalSeq]).toEqual(['B', 0]);
    expect(routed.map((r) => r.event)).toContain('SOCKET_RECONNECTED');
  });

  test.each([
    { name: 'nothing received yet', seq: null, resumes: 0 },
    { name: 'events received', seq: 2, resumes: 1 },
  ])('no resume without a sequence above 0: $name', ({ seq, resumes }) => {
    const first = authenticated('A');
    if (seq !== null) first.fire('TYPING_START', { _seq: seq });
    first.connected = false;
    first.fire('disconnect', 'ping timeout');
    vi.advanceTimersByTime(2000);
    last().open();
    last().fire('authenticated', { sessionId: 'A' });
    expect(last().sentOf('resume')).toHaveLength(resumes);
  });

  test.each([
    {
      name: 'same session',
      resumed: { sessionId: 'A', fullSync: false },
      session: 'A',
      seq: 7,
      full: false,
    },
    {
      name: 'new session',
      resumed: { sessionId: 'C', fullSync: false },
      session: 'C',
      seq: 0,
      full: false,
    },
    {
      name: 'full sync',
      resumed: { sessionId: 'A', fullSync: true },
      session: 'A',
      seq: 7,
      full: true,
    },
  ])('"resumed": $name', ({ resumed, session, seq, full }) => {
    const socket = authenticated('A');
    socket.fire('MESSAGE_UPDATE', { _seq: 7 });
    socket.fire('resumed', resumed);
    expect([service._sessionId, service._lastGlobalSeq]).toEqual([session, seq]);
    expect(routed.some((r) => r.event === 'SESSION_FULL_SYNC')).toBe(full);
  });
});

describe('back-off', () => {
  test('failures wait about 1, 2, 4, 8 and 10 s; a successful connect starts again from 1 s', () => {
    service.connect('u1');
    const waits: number[] = [];
    for (let i = 0; i < 6; i++) {
      // The refusal comes late enough that the cooldown never applies.
      vi.advanceTimersByTime(2000);
      const socket = last();
      socket.fire('connect_error', new Error('refused'));
      const count = sockets.length;
      let waited = 0;
      while (sockets.length === count) {
        vi.advanceTimersByTime(100);
        waited += 100;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([1000, 2000, 4000, 8000, 10_000, 10_000]);

    last().open();
    vi.advanceTimersByTime(3000);
    last().connected = false;
    last().fire('disconnect', 'transport close');
    const count = sockets.length;
    vi.advanceTimersByTime(999);
    expect(sockets).toHaveLength(count);
    vi.advanceTimersByTime(1);
    expect(sockets).toHaveLength(count + 1);
  });

  test('a retry refused by the cooldown runs when the cooldown ends', () => {
    service.connect('u1');
    last().fire('connect_error', new Error('refused'));
    vi.advanceTimersByTime(1999);
    expect(sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(sockets).toHaveLength(2);
  });
});

describe('server-requested reconnect', () => {
  test.each([
    { payload: { reason: 'deploy' }, wait: 2000 },
    { payload: { delay: 5000, reason: 'deploy' }, wait: 5000 },
    { payload: {}, wait: 2000 },
  ])('RECONNECT_REQUIRED $payload reconnects after $wait ms', ({ payload, wait }) => {
    const socket = authenticated();
    vi.advanceTimersByTime(3000);
    socket.fire('RECONNECT_REQUIRED', payload);
    socket.connected = false;
    socket.fire('disconnect', 'io server disconnect');
    vi.advanceTimersByTime(wait - 1);
    expect(sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(sockets).toHaveLength(2);
    expect(routed.some((r) => r.event === 'RECONNECT_REQUIRED')).toBe(false);
  });

  test('the reconnect does nothing when the connection is still up', () => {
    const socket = authenticated();
    socket.fire('RECONNECT_REQUIRED', { delay: 100 });
    socket.fire('heartbeatAck');
    vi.advanceTimersByTime(200);
    expect(sockets).toHaveLength(1);
  });
});

describe('heartbeat', () => {
  class FakeWorker {
    static made: FakeWorker[] = [];
    posted: unknown[] = [];
    terminated = false;
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror: (() => void) | null = null;
    constructor() {
      FakeWorker.made.push(this);
    }
    postMessage(data: unknown) {
      this.posted.push(data);
    }
    terminate() {
      this.terminated = true;
    }
    beat() {
      this.onmessage?.({ data: { type: 'beat' } });
    }
  }

  beforeEach(() => {
    FakeWorker.made = [];
  });

  const heartbeats = (socket: FakeSocket) => socket.sentOf('heartbeat').length;

  test('the worker is started on authentication and each beat sends a heartbeat', () => {
    vi.stubGlobal('Worker', FakeWorker);
    const socket = authenticated();
    const worker = FakeWorker.made[0]!;
    expect(worker.posted).toEqual([{ type: 'start', intervalMs: 30_000 }]);
    service.setActiveServer('s1');
    worker.beat();
    expect(socket.sentOf('heartbeat')).toEqual([
      { jwt: TOKEN, userId: 'u1', activeServerId: 's1' },
    ]);
    socket.fire('authenticated', { sessionId: 'A' });
    expect(worker.terminated).toBe(true);
    expect(FakeWorker.made).toHaveLength(2);
  });

  test('without a worker a page timer beats at once and every 30 s', () => {
    const socket = authenticated();
    expect(heartbeats(socket)).toBe(1);
    for (let i = 0; i < 3; i++) {
      socket.fire('heartbeatAck');
      vi.advanceTimersByTime(30_000);
    }
    expect(heartbeats(socket)).toBe(4);
  });

  test('a worker error falls back to the page timer', () => {
    vi.stubGlobal('Worker', FakeWorker);
    const socket = authenticated();
    const worker = FakeWorker.made[0]!;
    worker.onerror?.();
    expect(worker.terminated).toBe(true);
    expect(warned('Heartbeat worker error, falling back to main-thread interval')).toBe(true);
    expect(heartbeats(socket)).toBe(1);
    worker.beat();
    expect(heartbeats(socket)).toBe(1);
  });

  test.each([
    { ackAfter: null, replaced: true },
    { ackAfter: 14_999, replaced: false },
  ])('acknowledgement after $ackAfter ms: replaced $replaced', ({ ackAfter, replaced }) => {
    vi.advanceTimersByTime(10_000);
    const socket = authenticated();
    if (ackAfter !== null) {
      vi.advanceTimersByTime(ackAfter);
      socket.fire('heartbeatAck');
      vi.advanceTimersByTime(15_000 - ackAfter);
    } else {
      vi.advanceTimersByTime(15_000);
    }
    expect(socket.closed).toBe(replaced);
    expect(sockets).toHaveLength(replaced ? 2 : 1);
    expect(warned('Heartbeat ACK timeout — ghost connection detected, reconnecting')).toBe(
      replaced,
    );
  });

  test.each([
    { hiddenFor: 120_000, beats: 1 },
    { hiddenFor: 3000, beats: 0 },
  ])('shown again after $hiddenFor ms sends $beats heartbeats', ({ hiddenFor, beats }) => {
    vi.stubGlobal('Worker', FakeWorker);
    const socket = authenticated();
    FakeWorker.made[0]!.beat();
    socket.fire('heartbeatAck');
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    vi.advanceTimersByTime(hiddenFor);
    visibility.mockReturnValue('visible');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(heartbeats(socket)).toBe(1 + beats);
  });

  test('"ping" is answered through its acknowledgement, with "pong" and a heartbeat', () => {
    const socket = authenticated();
    const ack = vi.fn();
    socket.fire('ping', {}, ack);
    const now = Date.now();
    expect(ack).toHaveBeenCalledWith({ pong: true, userId: 'u1', timestamp: now });
    expect(socket.sentOf('pong')).toEqual([{ jwt: TOKEN, userId: 'u1', timestamp: now }]);
    expect(heartbeats(socket)).toBe(2);
  });
});

describe('messages', () => {
  test.each([
    { payload: { channelId: 'c1' }, sent: { jwt: TOKEN, channelId: 'c1' } },
    { payload: 'text', sent: { jwt: TOKEN, data: 'text' } },
    { payload: [1, 2], sent: { jwt: TOKEN, data: [1, 2] } },
    { payload: undefined, sent: { jwt: TOKEN, data: undefined } },
  ])('emit($payload) sends $sent', ({ payload, sent }) => {
    const socket = authenticated();
    expect(service.emit('startTyping', payload)).toBe(true);
    expect(socket.sentOf('startTyping')).toEqual([sent]);
  });

  test('emit while not connected is refused with a warning and nothing is queued', () => {
    service.connect('u1');
    expect(service.emit('startTyping', {})).toBe(false);
    expect(warned('Cannot emit startTyping: Not connected')).toBe(true);
    last().open();
    expect(last().sentOf('startTyping')).toEqual([]);
  });

  test.each([
    {
      call: (s: Service) => s.requestServerMembers('s1'),
      sent: ['REQUEST_SERVER_MEMBERS', { jwt: TOKEN, serverId: 's1', offset: 0, limit: 100 }],
    },
    {
      call: (s: Service) => s.requestServerMembers('s1', 100, 50, true),
      sent: [
        'REQUEST_SERVER_MEMBERS',
        { jwt: TOKEN, serverId: 's1', offset: 100, limit: 50, online: true },
      ],
    },
    {
      call: (s: Service) => s.requestMemberList('s1', 0, 99),
      sent: ['REQUEST_MEMBER_LIST', { jwt: TOKEN, serverId: 's1', rangeStart: 0, rangeEnd: 99 }],
    },
    {
      call: (s: Service) => s.subscribeMemberRange('s1', 100, 199),
      sent: [
        'MEMBER_LIST_SUBSCRIBE',
        { jwt: TOKEN, serverId: 's1', rangeStart: 100, rangeEnd: 199 },
      ],
    },
    {
      call: (s: Service) => s.unsubscribeMemberList('s1'),
      sent: ['MEMBER_LIST_UNSUBSCRIBE', { jwt: TOKEN, serverId: 's1' }],
    },
    {
      call: (s: Service) => s.setActiveServer('s1'),
      sent: ['setActiveServer', { serverId: 's1' }],
    },
  ])('sends $sent.0', ({ call, sent }) => {
    const socket = authenticated();
    call(service);
    expect(socket.sent.at(-1)).toEqual({ event: sent[0], payload: sent[1] });
  });

  test('refresh: refused without a user, a heartbeat when up, a reconnect when down', () => {
    expect(service.refresh()).toBe(false);
    expect(warned('Cannot refresh: No user ID')).toBe(true);
    const socket = authenticated();
    expect(service.refresh()).toBe(true);
    expect(socket.sentOf('heartbeat')).toHaveLength(2);
    vi.advanceTimersByTime(3000);
    socket.connected = false;
    socket.fire('disconnect', 'transport close');
    expect(service.refresh()).toBe(true);
    expect(sockets).toHaveLength(2);
  });
});

describe('inbound events', () => {
  test.each([
    {
      event: 'MESSAGE_CREATE',
      payload: { id: 'm1', userAvatar: 'a.png', userAvatarUrl: 'b.png', _seq: 1 },
      routed: { id: 'm1', avatarUrl: 'a.png', _seq: 1 },
    },
    {
      event: 'USER_UPDATE',
      payload: { userAvatarUrl: 'b.png' },
      routed: { avatarUrl: 'b.png' },
    },
    {
      event: 'TYPING_START',
      payload: { avatarUrl: 'keep.png', userAvatar: 'a.png' },
      routed: { avatarUrl: 'keep.png', userAvatar: 'a.png' },
    },
    {
      event: 'SERVER_UPDATE',
      payload: { userAvatar: 'a.png' },
      routed: { userAvatar: 'a.png' },
    },
    {
      event: 'VOICE_STATE_SYNC',
      payload: {
        userAvatar: 'top.png',
        states: { s1: { u1: { userAvatarUrl: 'u1.png' }, u2: { avatarUrl: 'u2.png' } } },
      },
      routed: {
        avatarUrl: 'top.png',
        states: { s1: { u1: { avatarUrl: 'u1.png' }, u2: { avatarUrl: 'u2.png' } } },
      },
    },
  ])('$event reaches the router normalised', ({ event, payload, routed: expected }) => {
    const socket = authenticated();
    socket.fire(event, payload);
    expect(routed.at(-1)).toEqual({ event, payload: expected });
  });

  test('the three app-update events arrive under their own wire names', () => {
    const socket = authenticated();
    socket.fire('app:update_started', { v: 1 });
    socket.fire('app:update_stopped', { v: 2 });
    socket.fire('app:update_completed', { v: 3 });
    socket.fire('APP_UPDATE_STARTED', { v: 4 });
    expect(routed.filter((r) => r.event.startsWith('APP_')).map((r) => r.event)).toEqual([
      'APP_UPDATE_STARTED',
      'APP_UPDATE_STOPPED',
      'APP_UPDATE_COMPLETED',
    ]);
  });

  test('every connection listens to all 106 wire names once', async () => {
    const { EVENTS } = await import('./events');
    const socket = authenticated();
    const wires = Object.values(EVENTS);
    expect(wires).toHaveLength(106);
    expect(wires.filter((w) => socket.listenerCount(w) !== 1)).toEqual([]);
  });
});
