import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { EventName } from '../../realtime/events';
import type { FakeSocket } from '../../realtime/testing/fakeSocket';
import { routed } from '../../realtime/testing/routed';
import { loadCalls, restCalls, type Kit } from './callsTestKit';

const sockets = vi.hoisted(() => [] as FakeSocket[]);
vi.mock('socket.io-client', async () => (await import('../../realtime/testing/fakeSocket')).recordingIo(sockets));
vi.mock('livekit-client', () => ({ isBrowserSupported: () => true }));

let kit: Kit;
const ctx = { userId: 'me', queryClient: null };

beforeEach(async () => {
  vi.useFakeTimers({ now: 5_000_000 });
  sessionStorage.clear();
  kit = await loadCalls(sockets);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function run(table: 'callProc' | 'callVoiceProc', event: EventName, payload: unknown): Promise<unknown> {
  return Promise.resolve(routed(kit.calls[table], event, payload, ctx));
}

const dmCall = { callId: 'c1', callType: 'dm', status: 'ringing', initiatorId: 'u2', dmRecipientId: 'me', ringing: ['me'] };

describe('call collections', () => {
  test('CALL_CREATE indexes the call and rings the user; CALL_DELETE takes every trace', async () => {
    await run('callVoiceProc', 'CALL_CREATE', dmCall);
    await run('callVoiceProc', 'CALL_CREATE', { callId: 'v1', callType: 'server_channel', serverId: 's1', channelId: 'v1' });
    const state = kit.calls.callState;
    expect(Object.keys(state.incomingCalls)).toEqual(['c1']);
    expect(state.dmCallsByPair).toEqual({ me_u2: 'c1' });
    expect(state.channelCalls).toEqual({ 's1:v1': 'v1' });
    expect(state.pendingRinging).toEqual({ c1: ['me'] });
    await run('callVoiceProc', 'CALL_DELETE', { callId: 'c1' });
    await run('callVoiceProc', 'CALL_DELETE', { callId: 'v1' });
    expect([state.activeCalls, state.incomingCalls, state.dmCallsByPair, state.channelCalls, state.pendingRinging]).toEqual([{}, {}, {}, {}, {}]);
  });

  test('CALL_UPDATE replaces the fields given; ringing moves the call in and out of incoming', async () => {
    await run('callVoiceProc', 'CALL_CREATE', dmCall);
    await run('callVoiceProc', 'CALL_UPDATE', { callId: 'c1', ringing: [], status: 'active', participants: [{ userId: 'u2' }] });
    const state = kit.calls.callState;
    expect(state.incomingCalls).toEqual({});
    expect(state.pendingRinging).toEqual({});
    expect(state.activeCalls.c1).toMatchObject({ status: 'active', initiatorId: 'u2', participants: { u2: { userId: 'u2' } } });
    await run('callVoiceProc', 'CALL_UPDATE', { callId: 'new', ringing: ['me', 'me'] });
    expect(Object.keys(state.incomingCalls)).toEqual(['new']);
    expect(state.pendingRinging.new).toEqual(['me']);
  });

  test('CALL_SYNC rebuilds the collections and keeps ignored calls ignored', async () => {
    await run('callVoiceProc', 'CALL_CREATE', dmCall);
    kit.calls.ignoreCall('c1');
    expect(kit.calls.callState.incomingCalls).toEqual({});
    await run('callVoiceProc', 'CALL_SYNC', { calls: [dmCall, { id: 'no-callId' }, { callId: 'c2', ringing: ['me'] }] });
    const state = kit.calls.callState;
    expect(Object.keys(state.activeCalls)).toEqual(['c1', 'c2']);
    expect(Object.keys(state.incomingCalls)).toEqual(['c2']);
    expect(state.ignoredCallIds).toEqual({ c1: true });
    await run('callVoiceProc', 'CALL_SYNC', { nothing: true });
    expect(Object.keys(state.activeCalls)).toEqual(['c1', 'c2']);
  });

  test.each(['CALL_USER_JOIN', 'CALL_USER_LEAVE', 'CALL_STATUS_UPDATE'] as const)('%s sets the participants', async (event) => {
    await run('callVoiceProc', 'CALL_CREATE', dmCall);
    kit.calls.callState.device.currentCallId = 'c1';
    await run('callProc', event, { callId: 'c1', participants: [{ userId: 'u2' }, { id: 'u3' }] });
    expect(Object.keys(kit.calls.callState.activeCalls.c1!.participants)).toEqual(['u2', 'u3']);
    const device = kit.calls.callState.device.participants.map((entry) => entry.userId);
    expect(device).toEqual(event === 'CALL_STATUS_UPDATE' ? ['u2', 'u3'] : []);
  });

  test('a handler that fails logs and never throws', async () => {
    kit.calls.callState.activeCalls = null as never;
    await expect(run('callProc', 'CALL_USER_JOIN', { callId: 'c1', participants: [] })).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith(expect.any(String), 'CALL_USER_JOIN handler error:', expect.anything());
  });
});

describe('CALL_END of the current call', () => {
  test.each([
    ['initiator_cancelled', 'callCancelled'],
    ['cancelled', 'callCancelled'],
    [undefined, 'callEnded'],
  ])('reason %s dispatches %s', async (reason, event) => {
    await kit.calls.joinCall('v1', { context: { serverId: 's1', channelId: 'v1' } });
    const seen: string[] = [];
    for (const name of ['callCancelled', 'callEnded', 'markChannelAsLeft']) {
      window.addEventListener(name, (e) => seen.push(`${name} ${JSON.stringify((e as CustomEvent).detail)}`), { once: true });
    }
    await run('callProc', 'CALL_END', { callId: 'v1', ...(reason ? { reason } : {}) });
    expect(seen).toEqual([
      `${event} ${JSON.stringify({ callId: 'v1', reason: reason ?? 'ended' })}`,
      'markChannelAsLeft {"serverId":"s1","channelId":"v1"}',
    ]);
    expect(kit.calls.callState.device.currentCall).toBeNull();
  });
});

describe('VOICE_CHANNEL_MOVE', () => {
  test('rejoins the new channel without REST, remembers it with a stamp, navigates and says so', async () => {
    await kit.calls.joinCall('v1', { context: { serverId: 's1', channelId: 'v1' } });
    kit.requests.length = 0;
    await vi.advanceTimersByTimeAsync(2000);
    await run('callVoiceProc', 'VOICE_CHANNEL_MOVE', {
      fromChannelId: 'v1',
      toChannelId: 'v2',
      toCallId: 'v2',
      toChannelName: 'Stage',
      serverId: 's1',
      serverMute: true,
    });
    expect(restCalls(kit)).toEqual(['GET /api/calls-v2/v2/participants']);
    expect(kit.calls.callState.device.currentCallId).toBe('v2');
    expect(kit.calls.connectionState).toMatchObject({ phase: 'connected', roomName: 'call-v2' });
    expect(JSON.parse(sessionStorage.getItem('vornel-active-call')!)).toEqual({
      callId: 'v2',
      serverId: 's1',
      channelId: 'v2',
      timestamp: 5_002_000,
    });
    expect(kit.seen).toEqual(expect.arrayContaining(['forgetServerFlags', 'serverMute true']));
    expect(kit.navigations).toEqual(['/servers/s1/channels/v2']);
    const { toastState } = await import('../../components/Toast');
    expect(toastState.toasts.map((entry) => entry.text)).toContain('You were moved to Stage by an admin');
  });
});

describe('signalling listeners', () => {
  test('survive a view cleanup: after leave and a new join, participantJoined still updates the store', async () => {
    kit.calls.initializeSocket();
    kit.calls.initializeSocket();
    const view = vi.fn();
    kit.signalling.socketService.on('participantJoined', view);
    await kit.calls.joinCall('v1', { context: { serverId: 's1', channelId: 'v1' } });
    sockets[0]!.fire('participantJoined', { participants: [{ userId: 'u2' }] });
    expect(view).toHaveBeenCalledTimes(1);
    expect(kit.calls.callState.device.participants.map((entry) => entry.userId)).toEqual(['u2']);
    await kit.calls.leaveCall();
    kit.signalling.socketService.cleanup();
    await vi.advanceTimersByTimeAsync(1000);
    await kit.calls.joinCall('v1', { context: { serverId: 's1', channelId: 'v1' } });
    expect(sockets).toHaveLength(2);
    sockets[1]!.fire('participantJoined', { participants: [{ userId: 'u2' }, { userId: 'u3' }] });
    expect(kit.calls.callState.device.participants.map((entry) => entry.userId)).toEqual(['u2', 'u3']);
    expect(Object.keys(kit.calls.callState.activeCalls.v1!.participants)).toEqual(['u2', 'u3']);
    expect(view).toHaveBeenCalledTimes(1);
  });

  test('participantLeft and participantMediaUpdated follow the current call', async () => {
    kit.calls.initializeSocket();
    await kit.calls.joinCall('v1', { context: { serverId: 's1', channelId: 'v1' } });
    const socket = sockets[0]!;
    socket.fire('participantJoined', { participants: [{ userId: 'u2' }, { userId: 'u3' }] });
    socket.fire('participantMediaUpdated', { userId: 'u3', mediaState: { selfMute: true } });
    expect(kit.calls.callState.activeCalls.v1!.participants.u3).toMatchObject({ selfMute: true });
    socket.fire('participantLeft', { userId: 'u2' });
    expect(kit.calls.callState.device.participants).toEqual([{ userId: 'u3', selfMute: true }]);
  });

  test('VOICE_SERVER_UPDATE is logged by call id only, never its token', async () => {
    await kit.calls.joinCall('v1', { context: { serverId: 's1', channelId: 'v1' } });
    await run('callVoiceProc', 'VOICE_SERVER_UPDATE', { callId: 'v1', token: 'media-token', endpoint: 'wss://m' });
    const written = JSON.stringify(
      (['log', 'info', 'warn', 'error', 'debug'] as const).flatMap((level) => vi.mocked(console[level]).mock.calls),
    );
    expect(written).toContain('VOICE_SERVER_UPDATE for call');
    expect(written).not.toContain('media-token');
    expect(written).not.toContain('jwt-1');
  });
});
