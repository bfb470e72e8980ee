import { RoomEvent } from 'livekit-client';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import type { EngineRoom } from './libraryRoom';

type Listener = (...args: unknown[]) => void;

/** A room that only records and fires, for the engine's own rules; the browser suites use FakeRoom. */
function scriptedRoom(name = 'call-x') {
  const listeners = new Map<string, Set<Listener>>();
  const remote = (identity: string) => {
    const publication = { setEnabled: vi.fn(), setSubscribed: vi.fn(), kind: 'audio', source: 'microphone', isMuted: false };
    return { identity, name: identity, setVolume: vi.fn(), audioTrackPublications: new Map([['a', publication]]), publication };
  };
  const others = [remote('ana'), remote('bo')];
  const room = {
    state: 'connected',
    name,
    localParticipant: {
      identity: 'me',
      name: 'Me',
      permissions: undefined as unknown,
      metadata: undefined,
      isMicrophoneEnabled: false,
      isCameraEnabled: false,
      isScreenShareEnabled: false,
      audioTrackPublications: new Map(),
      setMicrophoneEnabled: vi.fn(async () => undefined),
      setCameraEnabled: vi.fn(async () => undefined),
      setScreenShareEnabled: vi.fn(async () => undefined),
      setMetadata: vi.fn(async () => undefined),
      getTrackPublication: () => undefined,
    },
    remoteParticipants: new Map(others.map((p) => [p.identity, p])),
    engine: {},
    connect: vi.fn(async () => undefined),
    disconnect: vi.fn(async () => undefined),
    switchActiveDevice: vi.fn(async () => true),
    on(event: string, listener: Listener) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(listener);
      return room;
    },
    off(event: string, listener: Listener) {
      listeners.get(event)?.delete(listener);
      return room;
    },
    fire(event: string, ...args: unknown[]) {
      for (const listener of [...(listeners.get(event) ?? [])]) listener(...args);
    },
    others,
  };
  return room;
}

type Scripted = ReturnType<typeof scriptedRoom>;
const asRoom = (room: Scripted) => room as unknown as EngineRoom;

async function engine() {
  const { defaultEngineSettings, enginePorts } = await import('./ports');
  enginePorts.set({
    settings: {
      getState: defaultEngineSettings,
      enumerateDevices: async () => undefined,
      applyVolumeSettings: async () => undefined,
      applyMicrophoneVolume: async () => undefined,
    },
    reportVoiceState: vi.fn(),
    canUseCameraInCurrentChannel: () => true,
    canScreenShareInCurrentChannel: () => true,
  });
  const module = await import('./callEngine');
  const state = await import('./state');
  const voice = await import('./voiceMediaState');
  return { ...module, ...state, ...voice };
}

describe('the engine over a scripted room', () => {
  beforeEach(() => {
    vi.resetModules();
    localStorage.clear();
  });

  test('a replaced room is unbound, and its late events change nothing', async () => {
    const e = await engine();
    const first = scriptedRoom('call-a');
    const second = scriptedRoom('call-b');
    await e.initializeRoom('ws://127.0.0.1:7880', 't1', 'call-a', asRoom(first));
    await e.initializeRoom('ws://127.0.0.1:7880', 't2', 'call-b', asRoom(second));
    first.fire(RoomEvent.ActiveSpeakersChanged, [{ identity: 'ana', name: 'Ana' }]);
    expect(e.livekitState.activeSpeakers).toEqual([]);
    second.fire(RoomEvent.ActiveSpeakersChanged, [{ identity: 'bo', name: 'Bo' }, { identity: 'ana' }]);
    expect([e.livekitState.activeSpeakers, e.livekitState.dominantSpeaker]).toEqual([['bo', 'ana'], 'bo']);
    expect(first.disconnect).toHaveBeenCalled();
  });

  test('deafen turns every remote audio off and back on at each stored volume', async () => {
    const e = await engine();
    const room = scriptedRoom();
    await e.initializeRoom('ws://127.0.0.1:7880', 't', 'call-x', asRoom(room));
    e.setParticipantVolume('ana', 150);
    expect(e.livekitState.participantVolumes).toEqual({ ana: 100 });
    e.setParticipantVolume('ana', 40);
    expect(await e.toggleLocalDeafen()).toBe(true);
    for (const other of room.others) {
      expect(other.publication.setEnabled).toHaveBeenLastCalledWith(false);
      expect(other.publication.setSubscribed).toHaveBeenLastCalledWith(false);
    }
    await e.toggleLocalDeafen();
    const [ana, bo] = room.others;
    expect(ana!.publication.setSubscribed).toHaveBeenLastCalledWith(true);
    expect(ana!.setVolume).toHaveBeenLastCalledWith(0.4);
    expect(bo!.setVolume).toHaveBeenLastCalledWith(1);
    expect(JSON.parse(localStorage.getItem('vornel-participant-volumes') ?? '{}')).toEqual({ ana: 40 });
  });

  test("the mute toggle never lifts a moderator's mute or a missing SPEAK", async () => {
    const e = await engine();
    await e.initializeRoom('ws://127.0.0.1:7880', 't', 'call-x', asRoom(scriptedRoom()));
    for (const impose of [() => e.applyServerMute(true), () => e.applyPermissionMute(true)]) {
      e.resetMediaState();
      e.voiceMediaState.selfMute = true;
      impose();
      expect(await e.toggleMicrophone()).toBe(false);
      expect(e.voiceMediaState.selfMute).toBe(true);
    }
  });

  test.each([
    ['without the microphone', ['CAMERA'], 0],
    ['with it', ['MICROPHONE'], 1],
    ['not known yet', [], 1],
  ] as const)('on connect, publish grants %s decide whether the microphone is published', async (_name, sources, publishes) => {
    vi.useFakeTimers();
    try {
      const e = await engine();
      const room = scriptedRoom();
      const { ParticipantPermission, TrackSource } = await import('@livekit/protocol');
      room.localParticipant.permissions = new ParticipantPermission({ canPublishSources: sources.map((key) => TrackSource[key]) });
      await e.initializeRoom('ws://127.0.0.1:7880', 't', 'call-x', asRoom(room));
      room.fire(RoomEvent.Connected);
      await vi.advanceTimersByTimeAsync(400);
      expect(room.localParticipant.setMicrophoneEnabled).toHaveBeenCalledTimes(publishes);
      expect(e.livekitState.isMuted).toBe(publishes === 0);
    } finally {
      vi.useRealTimers();
    }
  });
});
