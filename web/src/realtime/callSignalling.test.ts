import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { CallSocketService } from './callSignalling';
import { FakeSocket } from './testing/fakeSocket';

const sockets = vi.hoisted(() => [] as FakeSocket[]);

vi.mock('socket.io-client', async () =>
  (await import('./testing/fakeSocket')).recordingIo(sockets),
);

const TOKEN = 'token-1';
let service: CallSocketService;

beforeEach(async () => {
  vi.useFakeTimers({ now: 1_000_000 });
  sockets.length = 0;
  vi.resetModules();
  const session = await import('./session');
  session.registerRealtimeSession({
    getJWT: () => TOKEN,
    currentToken: () => TOKEN,
    snapshot: () => ({ isAuthenticated: true, userId: 'u1' }),
    subscribe: () => () => {},
  });
  ({ socketService: service } = await import('./callSignalling'));
});

afterEach(() => {
  vi.useRealTimers();
});

const last = () => sockets[sockets.length - 1]!;

async function connected(): Promise<FakeSocket> {
  const opening = service.connect('http://127.0.0.1:9000');
  last().open();
  await opening;
  return last();
}

describe('connect', () => {
  test('opens its own connection with the library reconnection off', async () => {
    const first = service.connect('http://127.0.0.1:9000');
    const second = service.connect('http://127.0.0.1:9000');
    expect(second).toBe(first);
    expect(sockets).toHaveLength(1);
    expect(last().options).toMatchObject({
      reconnection: false,
      forceNew: true,
      timeout: 10_000,
      transports: ['websocket', 'polling'],
    });
    last().open();
    await first;
    expect(service.connected()).toBe(true);
    await service.connect();
    expect(sockets).toHaveLength(1);
    expect(last().sentOf('authenticate')).toEqual([]);
  });

  test('a failed connect rejects with the library error', async () => {
    const opening = service.connect('http://127.0.0.1:9000');
    last().fire('connect_error', new Error('refused'));
    await expect(opening).rejects.toThrow('refused');
    expect(service.isConnected).toBe(false);
  });
});

describe('voiceConnect', () => {
  test('refuses at once without a connection', async () => {
    await expect(service.voiceConnect('c1')).rejects.toMatchObject({
      message: 'Not connected to socket server',
      code: 'VOICE_NOT_CONNECTED',
    });
  });

  test('sends the request with the token and the flags, and takes only its own call', async () => {
    const socket = await connected();
    const answer = service.voiceConnect('c1', { serverId: 's1', channelId: 'c1' }, { selfMute: true });
    expect(socket.sentOf('voiceConnect')).toEqual([
      {
        callId: 'c1',
        serverId: 's1',
        channelId: 'c1',
        selfMute: true,
        selfDeaf: false,
        selfVideo: false,
        selfStream: false,
        jwt: TOKEN,
      },
    ]);
    socket.fire('VOICE_SERVER_UPDATE', { callId: 'other', token: 'x', endpoint: 'wss://a' });
    socket.fire('VOICE_SERVER_UPDATE', { callId: 'c1', token: 't', endpoint: 'wss://m', connectionId: 'k' });
    await expect(answer).resolves.toMatchObject({ callId: 'c1', token: 't', connectionId: 'k' });
    expect(service.eventHandlers.get('VOICE_SERVER_UPDATE')).toBeUndefined();
  });

  test.each([
    [{ code: 'NO_ACCESS', message: 'No access' }, 'No access', 'NO_ACCESS'],
    [{}, 'Voice connect failed', 'VOICE_UNKNOWN_ERROR'],
  ])('a voiceError %j rejects with its text and code', async (payload, message, code) => {
    const socket = await connected();
    const answer = service.voiceConnect('c1');
    socket.fire('voiceError', payload);
    await expect(answer).rejects.toMatchObject({ message, code });
    expect(service.eventHandlers.get('voiceError')).toBeUndefined();
  });

  test('an answer for another call does not settle it: it times out after 10 s', async () => {
    const socket = await connected();
    const answer = service.voiceConnect('c1');
    const settled = vi.fn();
    answer.then(settled, settled);
    socket.fire('VOICE_SERVER_UPDATE', { callId: 'c2', token: 't' });
    await vi.advanceTimersByTimeAsync(9_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(answer).rejects.toThrow('Voice connect timed out (10s)');
    expect(service.eventHandlers.size).toBe(0);
  });
});

describe('listeners', () => {
  test('each event reaches a listener once, whenever it was added', async () => {
    const before = vi.fn();
    service.on('participantJoined', before);
    service.on('callEvent', before);
    const socket = await connected();
    const after = vi.fn();
    service.on('participantJoined', after);
    const custom = vi.fn();
    service.on('somethingNew', custom);
    socket.fire('participantJoined', { participants: [] });
    socket.fire('somethingNew', 1);
    expect(before).toHaveBeenCalledTimes(1);
    expect(after).toHaveBeenCalledTimes(1);
    expect(custom).toHaveBeenCalledTimes(1);
  });

  test("a view's cleanup removes its listeners and keeps the store's", async () => {
    const store = vi.fn();
    const view = vi.fn();
    service.onLasting('participantJoined', store);
    service.on('participantJoined', view);
    await connected();
    service.cleanup();
    expect(last().closed).toBe(true);
    const socket = await connected();
    socket.fire('participantJoined', { participants: [{ userId: 'u2' }] });
    expect(store).toHaveBeenCalledTimes(1);
    expect(view).not.toHaveBeenCalled();
  });

  test('a listener that throws does not stop the next', async () => {
    const next = vi.fn();
    service.on('callEvent', () => {
      throw new Error('boom');
    });
    service.on('callEvent', next);
    const socket = await connected();
    socket.fire('callEvent', {});
    expect(next).toHaveBeenCalledTimes(1);
  });

  test('emit tells local listeners, then sends with the token; a plain value goes under data', async () => {
    const socket = await connected();
    const local = vi.fn();
    service.on('joinRoom', local);
    service.emit('joinRoom', { roomName: 'call-1' });
    service.emit('updateNetworkMetrics', 5);
    expect(local).toHaveBeenCalledWith({ roomName: 'call-1' });
    expect(socket.sentOf('joinRoom')).toEqual([{ roomName: 'call-1', jwt: TOKEN }]);
    expect(socket.sentOf('updateNetworkMetrics')).toEqual([{ data: 5, jwt: TOKEN }]);
  });

  test('joinedRoom and leftRoom track the current room', async () => {
    const socket = await connected();
    socket.fire('joinedRoom', { roomName: 'call-1' });
    expect(service.currentRoom).toBe('call-1');
    socket.fire('leftRoom', { roomName: 'call-2' });
    expect(service.currentRoom).toBe('call-1');
    socket.fire('leftRoom', { roomName: 'call-1' });
    expect(service.currentRoom).toBeNull();
  });
});

describe('reconnection', () => {
  test('after a drop it tries five times, 1, 2, 4, 8 and 16 s apart, then stops', async () => {
    const socket = await connected();
    socket.connected = false;
    socket.fire('disconnect', 'transport close');
    const times: number[] = [];
    const start = Date.now();
    for (let step = 0; step < 40; step += 1) {
      const before = socket.reconnects;
      await vi.advanceTimersByTimeAsync(1000);
      if (socket.reconnects > before) {
        times.push((Date.now() - start) / 1000);
        socket.fire('connect_error', new Error('refused'));
      }
    }
    expect(times).toEqual([1, 3, 7, 15, 31]);
    expect(service.reconnectAttempts).toBe(5);
  });

  test('a reconnect that succeeds resets the count', async () => {
    const socket = await connected();
    socket.connected = false;
    socket.fire('disconnect', 'transport close');
    await vi.advanceTimersByTimeAsync(1000);
    expect(socket.reconnects).toBe(1);
    socket.open();
    expect(service.reconnectAttempts).toBe(0);
    expect(service.connected()).toBe(true);
  });

  test.each([
    ['the server ended it', () => last().fire('disconnect', 'io server disconnect')],
    ['the client closed it', () => service.disconnect()],
  ])('no reconnection when %s', async (_, end) => {
    const socket = await connected();
    const ended = vi.fn();
    service.on('serverDisconnect', ended);
    end();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(socket.reconnects).toBe(0);
    expect(sockets).toHaveLength(1);
  });
});
