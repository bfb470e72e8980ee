// A test page that runs the real session, gateway and call store against a local platform server,
// with a fake media room in place of the media library's; never part of the web client.
// Inside the shell nothing can reach into the page: "?email=&password=" signs in, "&server=&channel="
// then joins that voice channel, and "&report=1" prints one CALLS-PROBE line per change.
import { subscribe } from 'valtio';
import { toastState } from '../../components/Toast';
import { authState, initialize, login } from '../../features/auth';
import {
  callState,
  cancelCall,
  connectionState,
  createCall,
  ignoreCall,
  joinCall,
  leaveCall,
  reconnectState,
  restoreCallSession,
} from '../../features/calls';
import {
  cleanup,
  connectToRoom,
  initializeRoom,
  livekitState,
  loadMediaEngine,
  sendNetworkMetrics,
  toggleCamera,
  toggleLocalDeafen,
  toggleMicrophone,
  voiceMediaState,
} from '../../features/mediaEngine';
import { socketService } from '../../realtime/socketService';
import { activateEnglish } from '../../i18n/catalogs';
import { describeError } from '../../lib/result';
import { socketService as callSignalling, VoiceError } from '../../realtime/callSignalling';
import { bootProbe } from '../boot';
import type { FakeRoom, VerifiedJoin } from './fakeRoom';
import type { CallsProbe, CallsProbeState, ProbeOutcome } from './types';

const rooms: FakeRoom[] = [];
let nextFailure: string | null = null;
const query = new URLSearchParams(location.search);

/** The platform server checks what the room presents: endpoint, token, room name and identity. */
async function verifyJoin(url: string, token: string): Promise<VerifiedJoin> {
  const base = query.get('api') ?? '';
  const response = await fetch(`${base}/media/verify`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ url, token, room: livekitState.roomName, identity: authState.user?.$id }),
  });
  const body = (await response.json()) as VerifiedJoin & { message?: string };
  if (!response.ok) throw new Error(body.message ?? `Media join refused (${response.status})`);
  return body;
}

// The test room, and the media library under it, load apart from the page, as the engine does: a
// web view without WebRTC still runs the page up to the call support check.
let fakeRooms: typeof import('./fakeRoom') | null = null;
const fakeRoomsLoaded = import('./fakeRoom').then(
  (module) => {
    fakeRooms = module;
  },
  (error: unknown) => console.warn('The test room did not load:', error),
);

function newRoom(verify: (url: string, token: string) => Promise<VerifiedJoin>): FakeRoom {
  if (!fakeRooms) throw new Error('The test room did not load');
  return new fakeRooms.FakeRoom(verify);
}

bootProbe({}, {
  createRoom: () => {
    const room = newRoom(verifyJoin);
    room.failWith = nextFailure;
    nextFailure = null;
    rooms.push(room);
    return room;
  },
});

const toasts: string[] = [];
const seenToasts = new Set<number>();
subscribe(toastState, () => {
  for (const entry of toastState.toasts) {
    if (seenToasts.has(entry.id)) continue;
    seenToasts.add(entry.id);
    toasts.push(entry.text);
  }
});

const voiceErrors: { code: string; message: string }[] = [];
const windowEvents: string[] = [];
window.addEventListener('vornel:voice-error', (event) => {
  voiceErrors.push((event as CustomEvent<{ code: string; message: string }>).detail);
});
for (const name of ['callEnded', 'callCancelled'] as const) {
  window.addEventListener(name, (event) => {
    windowEvents.push(`${name} ${(event as CustomEvent<{ reason: string }>).detail.reason}`);
  });
}
window.addEventListener('markChannelAsLeft', (event) => {
  windowEvents.push(`markChannelAsLeft ${(event as CustomEvent<{ channelId: string }>).detail.channelId}`);
});

const viewCalls: Record<string, number> = {};
let signallingConnectErrors = 0;

let engineLog = (): string[] => [];
let detectorListening = () => false;
void loadMediaEngine().then((engine) => {
  engineLog = () => engine.currentEngine()?.logger.entries.map((entry) => entry.msg) ?? [];
  detectorListening = () => engine.currentEngine()?.audioProcessing.running ?? false;
});

function media(): CallsProbeState['media'] {
  const room = rooms.at(-1);
  return {
    connectionState: livekitState.connectionState,
    roomName: livekitState.roomName,
    isMuted: livekitState.isMuted,
    isCameraEnabled: livekitState.isCameraEnabled,
    selfMute: voiceMediaState.selfMute,
    selfDeaf: voiceMediaState.selfDeaf,
    selfVideo: voiceMediaState.selfVideo,
    serverMuted: voiceMediaState.serverMuted,
    microphoneLive: room?.localParticipant.isMicrophoneEnabled ?? false,
    detectorListening: detectorListening(),
    publisherIce: room?.loopback?.publisher.iceConnectionState ?? 'none',
    verified: room?.verified
      ? { identity: room.verified.identity, room: room.verified.room, canPublishSources: room.verified.canPublishSources }
      : null,
    lastConnect: room?.connects.at(-1) ?? null,
    log: engineLog(),
  };
}

function participantFlags(): CallsProbeState['participantFlags'] {
  const id = callState.device.currentCallId;
  const call = id ? callState.activeCalls[id] : undefined;
  const flag = (value: unknown) => (typeof value === 'boolean' ? value : undefined);
  return Object.fromEntries(
    Object.entries(call?.participants ?? {}).map(([userId, entry]) => [
      userId,
      { selfMute: flag(entry.selfMute), selfDeaf: flag(entry.selfDeaf), selfVideo: flag(entry.selfVideo), serverMute: flag(entry.serverMute) },
    ]),
  );
}

function state(): CallsProbeState {
  const device = callState.device;
  return {
    signedIn: authState.isAuthenticated,
    userId: authState.user?.$id ?? null,
    currentCallId: device.currentCallId,
    isInCall: device.isInCall,
    isJoining: device.isJoining,
    deviceError: device.error,
    participants: device.participants.map((entry) => entry.userId),
    phase: connectionState.phase,
    phaseError: connectionState.error,
    reconnectFailed: reconnectState.hasFailed,
    incoming: Object.keys(callState.incomingCalls),
    calls: Object.fromEntries(
      Object.entries(callState.activeCalls).map(([id, call]) => [
        id,
        {
          status: call.status,
          callType: call.callType,
          participants: Object.keys(call.participants),
          ringing: [...call.ringing],
        },
      ]),
    ),
    hasMediaToken: callState.livekit.token !== null,
    mediaUrl: callState.livekit.serverUrl,
    signallingConnected: callSignalling.connected(),
    reconnectAttempts: callSignalling.reconnectAttempts,
    signallingConnectErrors,
    toasts: [...toasts],
    voiceErrors: [...voiceErrors],
    windowEvents: [...windowEvents],
    roomConnects: rooms.reduce((sum, room) => sum + room.connects.length, 0),
    roomDisconnects: rooms.reduce((sum, room) => sum + room.disconnects, 0),
    viewCalls: { ...viewCalls },
    media: media(),
    participantFlags: participantFlags(),
  };
}

async function outcome<T>(work: () => Promise<T>): Promise<ProbeOutcome<T>> {
  try {
    return { ok: true, value: await work() };
  } catch (error) {
    return error instanceof VoiceError
      ? { ok: false, message: error.message, code: error.code }
      : { ok: false, message: describeError(error) };
  }
}

function render(): void {
  const now = state();
  (document.getElementById('status') as HTMLElement).textContent = now.signedIn ? 'signed in' : 'signed out';
  (document.getElementById('phase') as HTMLElement).textContent = now.phaseError
    ? `${now.phase}: ${now.phaseError}`
    : now.phase;
  (document.getElementById('toasts') as HTMLElement).replaceChildren(
    ...now.toasts.map((text) => Object.assign(document.createElement('li'), { textContent: text })),
  );
}

let lastReport = '';
function report(): void {
  render();
  if (query.get('report') !== '1') return;
  const now = state();
  const line = JSON.stringify({
    signedIn: now.signedIn,
    currentCallId: now.currentCallId,
    isInCall: now.isInCall,
    phase: now.phase,
    phaseError: now.phaseError,
    voiceErrors: now.voiceErrors,
    toasts: now.toasts,
  });
  if (line === lastReport) return;
  lastReport = line;
  console.log(`CALLS-PROBE ${line}`);
}
for (const store of [authState, callState, connectionState, reconnectState, toastState]) subscribe(store, report);

async function joinChannel(serverId: string, channelId: string, channelName?: string): Promise<boolean> {
  const context = { serverId, channelId, ...(channelName ? { channelName } : {}) };
  const call = await createCall('server_channel', context);
  return call ? joinCall(call.id, { context }) : false;
}

let benchTimer: ReturnType<typeof setInterval> | undefined;

async function startBenchCall(participants: number, periodMs: number): Promise<void> {
  const room = newRoom(async () => ({ identity: 'bench-self', name: 'Bench', room: 'call-bench', canPublishSources: ['microphone'] }));
  rooms.push(room);
  await initializeRoom('ws://127.0.0.1:7880', 'bench-token', 'call-bench', room);
  await connectToRoom();
  const others = Array.from({ length: participants - 1 }, (_, i) => room.addRemote(`bench-${i}`, `Bench ${i}`).identity);
  if (periodMs <= 0) return;
  let turn = 0;
  benchTimer = setInterval(() => {
    turn += 1;
    // One to three speakers, moving through the room.
    const count = 1 + (turn % 3);
    room.setSpeakers(Array.from({ length: count }, (_, i) => others[(turn + i) % others.length] as string));
  }, periodMs);
}

async function stopBenchCall(): Promise<void> {
  clearInterval(benchTimer);
  await cleanup();
}

const ready = Promise.all([activateEnglish(), initialize(), fakeRoomsLoaded]).then(() => undefined);

window.callsProbe = {
  ready,
  login: (email, password) => login(email, password),
  state,
  createCall: async (callType, context, overrides) => {
    const call = await createCall(callType, context, overrides);
    return call ? { id: call.id, needsJoin: call.needsJoin } : null;
  },
  joinCall: (callId, context) => joinCall(callId, context ? { context } : {}),
  joinChannel,
  leaveCall,
  cancelCall: (callId) => cancelCall(callId),
  ignoreCall,
  restore: restoreCallSession,
  connectSignalling: () =>
    outcome(async () => {
      await callSignalling.connect();
      // Added after the service's own handler, so a count here means its retry is scheduled.
      callSignalling.socket?.on('connect_error', () => {
        signallingConnectErrors += 1;
      });
      return null;
    }),
  voiceConnect: (callId, serverId = null, channelId = null) =>
    outcome(async () => {
      const update = await callSignalling.voiceConnect(callId, { serverId, channelId });
      return { callId: update.callId, endpoint: update.endpoint, connectionId: update.connectionId ?? null };
    }),
  viewOn(event) {
    viewCalls[event] ??= 0;
    callSignalling.on(event, () => {
      viewCalls[event] = (viewCalls[event] ?? 0) + 1;
    });
  },
  viewCleanup: () => callSignalling.cleanup(),
  failNextRoom(message) {
    nextFailure = message;
  },
  toggleMicrophone,
  toggleDeafen: toggleLocalDeafen,
  toggleCamera,
  serverMute(targetUserId, serverId, channelId) {
    socketService.emit('serverMuteUser', { targetUserId, serverId, channelId });
  },
  sendNetworkMetrics,
  startBenchCall,
  stopBenchCall,
} satisfies CallsProbe;

const email = query.get('email');
const password = query.get('password');
if (email && password) {
  void ready.then(async () => {
    await login(email, password);
    const serverId = query.get('server');
    const channelId = query.get('channel');
    if (serverId && channelId) await joinChannel(serverId, channelId);
  });
}
report();
