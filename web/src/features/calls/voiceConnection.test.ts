import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { FakeSocket } from '../../realtime/testing/fakeSocket';
import { gate, loadCalls, type Kit } from './callsTestKit';

const sockets = vi.hoisted(() => [] as FakeSocket[]);
vi.mock('socket.io-client', async () => (await import('../../realtime/testing/fakeSocket')).recordingIo(sockets));
vi.mock('livekit-client', () => ({ isBrowserSupported: () => true }));

let kit: Kit;
let manager: Kit['calls']['VoiceConnectionManager'];
let state: Kit['calls']['connectionState'];

beforeEach(async () => {
  vi.useFakeTimers({ now: 5_000_000 });
  kit = await loadCalls(sockets);
  manager = kit.calls.VoiceConnectionManager;
  state = kit.calls.connectionState;
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const URL = 'wss://media.example.test';

describe('phases', () => {
  test('start, credentials, room connected', async () => {
    const attempt = manager.startConnection('ch', 's1');
    expect([attempt, state.phase, state.channelId, state.serverId]).toEqual([1, 'awaiting_credentials', 'ch', 's1']);
    const connecting = manager.handleCredentialsReceived(attempt, URL, 'tok', 'call-ch');
    expect(state.phase).toBe('connecting');
    await expect(connecting).resolves.toBe(true);
    expect(state.phase).toBe('connected');
    expect(kit.rooms[0]!.connects).toEqual([{ url: URL, token: 'tok' }]);
    manager.markReconnecting(attempt);
    expect(state.phase).toBe('reconnecting');
    manager.markReconnected(attempt);
    expect(state.phase).toBe('connected');
    await manager.disconnect();
    expect(state).toMatchObject({ phase: 'idle', roomName: null, livekitToken: null, disconnectReason: 'user' });
    expect(kit.rooms[0]!.disconnects).toBe(1);
  });

  test.each([
    ['no credentials within 5 s', async () => void (await vi.advanceTimersByTimeAsync(5000)), 'Voice server did not respond in time'],
    ['credentials without a token', async (attempt: number) => void (await manager.handleCredentialsReceived(attempt, URL, '', 'call-ch')), 'Missing voice server credentials'],
    ['a room that fails to connect', async (attempt: number) => {
      const pending = manager.handleCredentialsReceived(attempt, URL, 'tok', 'call-ch');
      kit.rooms[0]!.failWith = 'media server unreachable';
      await pending;
    }, 'media server unreachable'],
    ['an unexpected room disconnect', async (attempt: number) => {
      await manager.handleCredentialsReceived(attempt, URL, 'tok', 'call-ch');
      manager.handleUnexpectedDisconnect(attempt);
    }, 'Connection lost'],
  ])('%s ends in "error"', async (_, step, message) => {
    const attempt = manager.startConnection('ch', 's1');
    await step(attempt);
    expect([state.phase, state.error]).toEqual(['error', message]);
  });

  test('a second start within 1 s, or while one is in flight, starts nothing', async () => {
    const first = manager.startConnection('ch', null);
    expect(manager.startConnection('other', null)).toBe(first);
    await vi.advanceTimersByTimeAsync(1000);
    kit.rooms.length = 0;
    const held = gate();
    const pending = manager.handleCredentialsReceived(first, URL, 'tok', 'call-ch');
    await vi.waitFor(() => expect(kit.rooms).toHaveLength(1));
    kit.rooms[0]!.gate = held.promise;
    await vi.advanceTimersByTimeAsync(1000);
    expect(manager.startConnection('other', null)).toBe(first);
    held.open();
    await pending;
    expect(state.channelId).toBe('ch');
  });
});

describe('stale attempts', () => {
  test('an answer for an older attempt is ignored', async () => {
    const old = manager.startConnection('ch', null);
    await vi.advanceTimersByTimeAsync(1000);
    await manager.disconnect();
    const current = manager.startConnection('ch', null);
    expect(current).toBeGreaterThan(old);
    await expect(manager.handleCredentialsReceived(old, URL, 'tok', 'call-ch')).resolves.toBe(false);
    manager.markReconnecting(old);
    manager.handleUnexpectedDisconnect(old, 'late');
    expect([state.phase, state.error]).toEqual(['awaiting_credentials', null]);
    expect(kit.rooms).toHaveLength(0);
  });

  test('a room that connects after its attempt was left is disconnected', async () => {
    const attempt = manager.startConnection('ch', null);
    const held = gate();
    const pending = manager.handleCredentialsReceived(attempt, URL, 'tok', 'call-ch');
    await vi.waitFor(() => expect(kit.rooms).toHaveLength(1));
    const room = kit.rooms[0]!;
    room.gate = held.promise;
    await manager.disconnect();
    await vi.advanceTimersByTimeAsync(1000);
    const next = manager.startConnection('ch', null);
    await manager.handleCredentialsReceived(next, URL, 'tok2', 'call-ch');
    held.open();
    await expect(pending).resolves.toBe(false);
    expect(room.state).toBe('disconnected');
    expect(kit.rooms[1]!.state).toBe('connected');
    expect(state.phase).toBe('connected');
  });
});

test('an attempt started while the last room was closing keeps its phase', async () => {
  const first = manager.startConnection('ch', null);
  await manager.handleCredentialsReceived(first, URL, 'tok', 'call-ch');
  const closing = gate();
  kit.rooms[0]!.disconnect = async () => closing.promise;
  const leaving = manager.disconnect();
  await vi.advanceTimersByTimeAsync(1000);
  const next = manager.startConnection('other', null);
  closing.open();
  await leaving;
  expect([state.phase, state.attemptId, state.channelId]).toEqual(['awaiting_credentials', next, 'other']);
});

describe('reconnect fallback', () => {
  test('one attempt, one retry after 3 s, then hasFailed; the user retries', async () => {
    const { VoiceReconnect, reconnectState } = kit.calls;
    const attempts: number[] = [];
    VoiceReconnect.setReconnectCallback(async () => {
      attempts.push(Date.now());
      throw new Error('media server gone');
    });
    await VoiceReconnect.beginFallback('room lost');
    expect(reconnectState).toMatchObject({ isReconnecting: true, hasFailed: false });
    await vi.advanceTimersByTimeAsync(2999);
    expect(attempts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(attempts).toHaveLength(2);
    expect(reconnectState).toMatchObject({ isReconnecting: false, hasFailed: true, error: 'media server gone' });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(attempts).toHaveLength(2);
    await VoiceReconnect.retryFallback();
    expect(attempts).toHaveLength(3);
    expect(reconnectState.hasFailed).toBe(false);
  });

  test('a teardown while the first attempt failed cancels the retry', async () => {
    const { VoiceReconnect, reconnectState } = kit.calls;
    const attempt = vi.fn(async () => {
      throw new Error('no');
    });
    VoiceReconnect.setReconnectCallback(attempt);
    await VoiceReconnect.beginFallback('room lost');
    VoiceReconnect.resetState();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(attempt).toHaveBeenCalledTimes(1);
    expect(reconnectState).toMatchObject({ isReconnecting: false, hasFailed: false });
  });

  test('a room drop after a teardown the client started never starts the fallback', async () => {
    const { VoiceReconnect, onRoomDisconnected } = kit.calls;
    const attempt = vi.fn(async () => undefined);
    VoiceReconnect.setReconnectCallback(attempt);
    const id = manager.startConnection('ch', null);
    await manager.handleCredentialsReceived(id, URL, 'tok', 'call-ch');
    const leaving = manager.disconnect('user');
    await onRoomDisconnected(id, 'client initiated');
    await leaving;
    await onRoomDisconnected(id, 'client initiated');
    expect(attempt).not.toHaveBeenCalled();
    const next = (await vi.advanceTimersByTimeAsync(1000), manager.startConnection('ch', null));
    await manager.handleCredentialsReceived(next, URL, 'tok', 'call-ch');
    await onRoomDisconnected(next, 'signal lost');
    expect(attempt).toHaveBeenCalledTimes(1);
    expect([state.phase, state.error]).toEqual(['error', 'signal lost']);
  });
});
