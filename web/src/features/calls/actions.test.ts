import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { FakeSocket } from '../../realtime/testing/fakeSocket';
import { gate, loadCalls, restCalls, type Kit } from './callsTestKit';

const sockets = vi.hoisted(() => [] as FakeSocket[]);
const browser = vi.hoisted(() => ({ webRtc: true }));
vi.mock('socket.io-client', async () => (await import('../../realtime/testing/fakeSocket')).recordingIo(sockets));
vi.mock('livekit-client', () => ({ isBrowserSupported: () => browser.webRtc }));

let kit: Kit;

beforeEach(async () => {
  vi.useFakeTimers({ now: 5_000_000 });
  browser.webRtc = true;
  sessionStorage.clear();
  kit = await loadCalls(sockets);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const channelContext = { serverId: 's1', channelId: 'ch1', channelName: 'Lounge' };

async function toasts(): Promise<string[]> {
  const { toastState } = await import('../../components/Toast');
  return toastState.toasts.map((entry) => entry.text);
}

describe('joinCall', () => {
  test('a server voice channel join makes no REST create or join', async () => {
    const created = await kit.calls.createCall('server_channel', channelContext);
    expect(created).toMatchObject({ id: 'ch1', needsJoin: false });
    await expect(kit.calls.joinCall('ch1', { context: channelContext })).resolves.toBe(true);
    expect(restCalls(kit)).toEqual(['GET /api/calls-v2/ch1/participants']);
    const { callState, connectionState } = kit.calls;
    expect(callState.device).toMatchObject({ currentCallId: 'ch1', isInCall: true, isJoining: false });
    expect(callState.livekit).toEqual({ token: 'media-token', serverUrl: 'wss://media.example.test' });
    expect(connectionState).toMatchObject({ phase: 'connected', roomName: 'call-ch1', connectionId: 'conn-1' });
    expect(sockets[0]!.sentOf('voiceConnect')).toMatchObject([{ callId: 'ch1', serverId: 's1', channelId: 'ch1' }]);
    expect(sockets[0]!.sentOf('voiceConnectionConfirmed')).toEqual([{ callId: 'ch1', jwt: 'jwt-1' }]);
    expect(callState.activeCalls.ch1).toMatchObject({ status: 'active', serverId: 's1', channelId: 'ch1' });
    expect(kit.seen).toContain('watch s1 ch1');
  });

  test('a DM call joins through REST and keeps the context the server gave', async () => {
    kit.answers.set('POST /api/calls-v2/c9/join', {
      status: 200,
      body: { id: 'c9', callType: 'dm', context: '{"recipientId":"u2","recipientName":"Bo"}' },
    });
    await expect(kit.calls.joinCall('c9')).resolves.toBe(true);
    expect(restCalls(kit)).toEqual(['POST /api/calls-v2/c9/join', 'GET /api/calls-v2/c9/participants']);
    expect(kit.calls.callState.device.currentCall).toMatchObject({ callType: 'dm', context: { recipientId: 'u2' } });
  });

  test('two joins of the same call at once make one join and share its answer', async () => {
    const first = kit.calls.joinCall('ch1', { context: channelContext });
    const second = kit.calls.joinCall('ch1', { context: channelContext });
    expect(second).toBe(first);
    await expect(Promise.all([first, second])).resolves.toEqual([true, true]);
    expect(sockets[0]!.sentOf('voiceConnect')).toHaveLength(1);
  });

  test('joining the call one is in with a token sends nothing', async () => {
    await kit.calls.joinCall('ch1', { context: channelContext });
    const sent = sockets[0]!.sent.length;
    const requests = kit.requests.length;
    await expect(kit.calls.joinCall('ch1', { context: channelContext })).resolves.toBe(true);
    expect([sockets[0]!.sent.length, kit.requests.length]).toEqual([sent, requests]);
  });

  test("another call's join holds the lock for 30 s, then counts as stale", async () => {
    const late = gate();
    kit.answers.set('POST /api/calls-v2/a/join', { status: 200, body: { id: 'a', callType: 'dm' }, gate: late.promise });
    const stale = kit.calls.joinCall('a');
    await vi.advanceTimersByTimeAsync(20_000);
    await expect(kit.calls.joinCall('b', { context: channelContext })).resolves.toBe(false);
    expect(await toasts()).toContain('Already joining another call. Please wait...');
    await vi.advanceTimersByTimeAsync(10_001);
    await expect(kit.calls.joinCall('b', { context: channelContext })).resolves.toBe(true);
    expect(console.warn).toHaveBeenCalledWith(
      expect.any(String),
      'Stale join lock detected (30s old), clearing...',
    );
    expect(kit.calls.callState.device.currentCallId).toBe('b');
    late.open();
    await expect(stale).resolves.toBe(false);
    expect(kit.calls.callState.device).toMatchObject({ currentCallId: 'b', isInCall: true });
    expect(kit.calls.connectionState.roomName).toBe('call-b');
  });

  test.each([
    ['no call id', '', 'Cannot join call - invalid call ID'],
    ['nobody signed in', 'c1', 'Authentication required'],
  ])('refused with %s', async (_, callId, text) => {
    if (callId) kit.calls.setCurrentUserId(null);
    await expect(kit.calls.joinCall(callId)).resolves.toBe(false);
    expect(await toasts()).toContain(text);
    expect(kit.requests).toEqual([]);
  });

  test('a failed REST join returns to idle with the message', async () => {
    kit.answers.set('POST /api/calls-v2/c1/join', { status: 404, body: { success: false, message: 'Call not found' } });
    await expect(kit.calls.joinCall('c1')).resolves.toBe(false);
    expect(kit.calls.callState.device).toMatchObject({ isInCall: false, currentCallId: null, error: 'Call not found' });
    expect(await toasts()).toContain('Failed to join call: Call not found');
  });

  test.each([
    ['a voiceError', () => ['voiceError', { code: 'NO_CONNECT', message: 'Missing CONNECT permission' }], 'NO_CONNECT', 'Missing CONNECT permission'],
    ['an endpoint that is not secure', (p: Record<string, unknown>) => ['VOICE_SERVER_UPDATE', { callId: p.callId, token: 't', endpoint: 'ws://media.example.test' }], 'VOICE_BAD_ENDPOINT', "The voice server's address is not a secure one."],
  ] as const)('%s fails the voice step visibly: event, toast, phase "error"', async (_, answer, code, message) => {
    kit.calls.installCallWindowListeners();
    kit.voice.answer = answer as never;
    const events: unknown[] = [];
    window.addEventListener('vornel:voice-error', (event) => events.push((event as CustomEvent).detail));
    await expect(kit.calls.joinCall('ch1', { context: channelContext })).resolves.toBe(true);
    expect(events).toEqual([{ code, message }]);
    expect(kit.calls.connectionState).toMatchObject({ phase: 'error', error: message });
    expect(kit.calls.callState.device.isInCall).toBe(true);
    expect(await toasts()).toContain(message);
  });

  test('without WebRTC (the shell) a join stops at the media step: message and phase "error"', async () => {
    browser.webRtc = false;
    kit.calls.installCallWindowListeners();
    await expect(kit.calls.joinCall('ch1', { context: channelContext })).resolves.toBe(true);
    const message = 'Calls need WebRTC, which this window does not support. Open Vornel in a browser to join voice.';
    expect(kit.calls.connectionState).toMatchObject({ phase: 'error', error: message });
    expect(sockets).toHaveLength(0);
    expect(await toasts()).toContain(message);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(kit.calls.connectionState.phase).toBe('error');
  });

  test('the voice step times out after 10 s without an answer', async () => {
    kit.calls.installCallWindowListeners();
    kit.voice.answer = () => null;
    const join = kit.calls.joinCall('ch1', { context: channelContext });
    await vi.advanceTimersByTimeAsync(10_000);
    await expect(join).resolves.toBe(true);
    expect(kit.calls.connectionState).toMatchObject({ phase: 'error', error: 'Voice connect timed out (10s)' });
  });
});

describe('createCall', () => {
  test('creates of one recipient at once share one request; 201 needs no join', async () => {
    kit.answers.set('POST /api/calls-v2', { status: 201, body: { id: 'c1', callType: 'dm' } });
    const first = kit.calls.createCall('dm', { recipientId: 'u2' });
    const second = kit.calls.createCall('dm', { recipientId: 'u2' });
    expect(second).toBe(first);
    await expect(first).resolves.toMatchObject({ id: 'c1', needsJoin: false, context: { recipientId: 'u2' } });
    expect(kit.requests).toEqual([
      {
        method: 'POST',
        path: '/api/calls-v2',
        body: {
          callType: 'dm',
          context: { recipientId: 'u2' },
          config: { isVideo: false, maxParticipants: 50, recordingEnabled: false },
        },
      },
    ]);
    kit.answers.set('POST /api/calls-v2', { status: 200, body: { id: 'c1', callType: 'dm' } });
    await expect(kit.calls.createCall('dm', { recipientId: 'u2' })).resolves.toMatchObject({ needsJoin: true });
  });

  test('a failed create toasts its message and answers null', async () => {
    kit.answers.set('POST /api/calls-v2', { status: 403, body: { success: false, message: 'Not friends' } });
    await expect(kit.calls.createCall('dm', { recipientId: 'u2' })).resolves.toBeNull();
    expect(kit.calls.callState.device.error).toBe('Not friends');
    expect(await toasts()).toContain('Failed to create call: Not friends');
  });
});

describe('teardowns', () => {
  async function inCall(): Promise<void> {
    await kit.calls.joinCall('ch1', { context: channelContext });
    expect(kit.calls.connectionState.phase).toBe('connected');
  }

  const teardowns: [string, () => Promise<unknown>][] = [
    ['leaveCall', () => kit.calls.leaveCall()],
    ['cancelCall', () => kit.calls.cancelCall()],
    ['resetDeviceState', () => kit.calls.resetDeviceState()],
    ['CALL_DELETE of the current call', async () => kit.calls.callVoiceProc.CALL_DELETE!({ callId: 'ch1' }, { userId: 'me', queryClient: null })],
    ['CALL_CHANNEL_END of the current call', async () => kit.calls.callProc.CALL_CHANNEL_END!({ callId: 'ch1' }, { userId: 'me', queryClient: null })],
    ['CALL_END of the current call', async () => kit.calls.callProc.CALL_END!({ callId: 'ch1' }, { userId: 'me', queryClient: null })],
  ];

  test.each(teardowns)('%s disconnects as the user, clears the device and starts no fallback', async (_, teardown) => {
    const fallback = vi.fn(async () => undefined);
    kit.calls.VoiceReconnect.setReconnectCallback(fallback);
    await inCall();
    await teardown();
    await kit.calls.onRoomDisconnected(kit.calls.connectionState.attemptId, 'client initiated');
    expect(kit.calls.connectionState.phase).toBe('idle');
    expect(kit.calls.callState.device).toMatchObject({ currentCall: null, isInCall: false });
    expect(kit.calls.callState.livekit.token).toBeNull();
    expect(kit.rooms[0]!.disconnects).toBe(1);
    expect(sessionStorage.getItem('vornel-active-call')).toBeNull();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fallback).not.toHaveBeenCalled();
  });

  test('a DM leave posts the REST leave and says voiceDisconnect', async () => {
    kit.answers.set('POST /api/calls-v2/c9/join', { status: 200, body: { id: 'c9', callType: 'dm', context: { recipientId: 'u2' } } });
    await kit.calls.joinCall('c9');
    await kit.calls.leaveCall();
    expect(restCalls(kit)).toContain('POST /api/calls-v2/c9/leave');
    expect(sockets[0]!.sentOf('voiceDisconnect')).toEqual([{ jwt: 'jwt-1' }]);
    expect(kit.seen).toEqual(expect.arrayContaining(['stopPermissionWatch', 'voice reset']));
  });
});

describe('restoreCallSession', () => {
  test('offline, then online within 300 s: the call is joined again; the record keeps its stamp', async () => {
    kit.calls.installCallWindowListeners();
    await kit.calls.joinCall('ch1', { context: channelContext });
    const record = JSON.parse(sessionStorage.getItem('vornel-active-call')!);
    expect(record).toEqual({ callId: 'ch1', serverId: 's1', channelId: 'ch1', channelName: 'Lounge', roomName: 'call-ch1', timestamp: 5_000_000 });
    kit.calls.clearCallIntent();
    kit.calls.callState.device.currentCallId = null;
    window.dispatchEvent(new Event('offline'));
    await vi.advanceTimersByTimeAsync(299_000);
    window.dispatchEvent(new Event('online'));
    await vi.waitFor(() => expect(kit.calls.callState.device.isInCall).toBe(true));
    expect(sockets[0]!.sentOf('voiceConnect')).toHaveLength(2);
  });

  test.each([
    ['older than 300 s', { callId: 'ch1', serverId: 's1', channelId: 'ch1', timestamp: 5_000_000 - 300_001 }],
    ['without a time stamp', { callId: 'ch1', serverId: 's1', channelId: 'ch1' }],
    ['unreadable', '{oops'],
  ])('a record %s is removed, not restored', async (_, record) => {
    sessionStorage.setItem('vornel-active-call', typeof record === 'string' ? record : JSON.stringify(record));
    await kit.calls.restoreCallSession();
    expect(sessionStorage.getItem('vornel-active-call')).toBeNull();
    expect(kit.calls.callState.device.isInCall).toBe(false);
    expect(kit.requests).toEqual([]);
  });
});
