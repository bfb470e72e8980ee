import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings } from './defaults';
import {
  endDeviceTests,
  MICROPHONE_TEST_MS,
  playMicrophoneRecording,
  SPEAKER_TEST_MS,
  startCameraTest,
  startMicrophoneTest,
  startSpeakerTest,
} from './deviceTests';
import { settingsState } from './state';
import { applyMicrophoneVolume, applySpeakerVolume, releaseMicrophonePipeline } from './volumes';
import { mediaSettingsPorts, type ActiveCall } from './ports';

/** An audio context that records what was built, with an analyser that reads `bins`. */
function fakeAudio(bins: () => number[]) {
  const made: FakeContext[] = [];
  class FakeParam {
    value = 0;
    ramps: [string, number, number][] = [];
    setValueAtTime(v: number, at: number) {
      this.ramps.push(['set', v, at]);
      this.value = v;
    }
    exponentialRampToValueAtTime(v: number, at: number) {
      this.ramps.push(['exp', v, at]);
    }
  }
  const node = () => ({ connect: vi.fn() });
  class FakeContext {
    currentTime = 10;
    closed = false;
    oscillator: { type: string; frequency: FakeParam; start: () => void; stop: () => void; stopped: boolean } | null = null;
    gain = { ...node(), gain: new FakeParam() };
    panner = { ...node(), pan: new FakeParam() };
    sinkId: string | null = null;
    constructor() {
      made.push(this);
    }
    createMediaStreamSource = () => node();
    createMediaStreamDestination = () => ({ ...node(), stream: { getAudioTracks: () => [{ id: 'processed' }] } });
    createAnalyser = () => ({
      ...node(),
      fftSize: 0,
      frequencyBinCount: 4,
      getByteFrequencyData: (target: Uint8Array) => target.set(bins()),
    });
    createOscillator = () => {
      const oscillator = { ...node(), type: '', frequency: new FakeParam(), stopped: false, start: vi.fn(), stop: () => (oscillator.stopped = true) };
      this.oscillator = oscillator;
      return oscillator;
    };
    createGain = () => this.gain;
    createStereoPanner = () => this.panner;
    setSinkId = async (id: string) => {
      this.sinkId = id;
    };
    destination = {};
    close = async () => {
      this.closed = true;
    };
  }
  vi.stubGlobal('AudioContext', FakeContext);
  return made;
}

class FakeRecorder {
  static made: FakeRecorder[] = [];
  state = 'inactive';
  mimeType = 'audio/webm';
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor() {
    FakeRecorder.made.push(this);
  }
  start() {
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    this.ondataavailable?.({ data: new Blob(['sound']) });
    this.onstop?.();
  }
}

let stopped: number;
let getUserMedia: ReturnType<typeof vi.fn>;
let urls: string[];
let revoked: string[];

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(settingsState, defaultSettings());
  settingsState.selectedAudioInput = 'mic-1';
  settingsState.selectedAudioOutput = 'out-1';
  stopped = 0;
  FakeRecorder.made = [];
  const track = { stop: () => (stopped += 1), getSettings: () => ({ width: 1280, height: 720, frameRate: 30 }) };
  getUserMedia = vi.fn(async () => ({ getTracks: () => [track], getVideoTracks: () => [track] }));
  vi.stubGlobal('navigator', { mediaDevices: { getUserMedia } });
  vi.stubGlobal('MediaRecorder', FakeRecorder);
  urls = [];
  revoked = [];
  let next = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
    const url = `blob:test/${(next += 1)}`;
    urls.push(url);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url));
});

afterEach(() => {
  endDeviceTests();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the microphone test', () => {
  it('opens the exact device, samples the level every frame and ends by itself after 5 s', async () => {
    let loud = true;
    fakeAudio(() => (loud ? [255, 255, 0, 0] : [0, 0, 0, 0]));
    await startMicrophoneTest();
    expect(getUserMedia).toHaveBeenCalledWith({
      audio: { deviceId: { exact: 'mic-1' }, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    });
    expect(settingsState.testResults.microphone).toMatchObject({ level: 50, isWorking: true, isRecording: true });
    loud = false;
    await vi.advanceTimersByTimeAsync(100);
    expect(settingsState.testResults.microphone).toMatchObject({ level: 0, maxLevel: 50 });
    await vi.advanceTimersByTimeAsync(MICROPHONE_TEST_MS - 101);
    expect(settingsState.isTesting.microphone).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(settingsState.isTesting.microphone).toBe(false);
    // A quiet last frame does not undo the loud moment.
    expect(settingsState.testResults.microphone).toMatchObject({
      isRecording: false,
      isWorking: true,
      maxLevel: 50,
      canPlayback: true,
      recordingUrl: 'blob:test/1',
    });
    expect(stopped).toBe(1);
  });

  it('a quiet microphone is not working', async () => {
    fakeAudio(() => [10, 10, 10, 10]);
    await startMicrophoneTest();
    await vi.advanceTimersByTimeAsync(MICROPHONE_TEST_MS);
    expect(settingsState.testResults.microphone).toMatchObject({ maxLevel: 4, isWorking: false });
  });

  it('is ignored while running, and a new test gives the old recording back', async () => {
    fakeAudio(() => [255, 255, 255, 255]);
    await startMicrophoneTest();
    await startMicrophoneTest();
    expect(getUserMedia).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(MICROPHONE_TEST_MS);
    await startMicrophoneTest();
    expect(revoked).toEqual(['blob:test/1']);
    expect(settingsState.testResults.microphone.canPlayback).toBe(false);
    endDeviceTests();
    // The second run's recording arrives after the view closed: it is not kept.
    expect(urls).toEqual(['blob:test/1']);
    expect(settingsState.testResults.microphone.recordingUrl).toBeNull();
  });

  it('a failure marks the microphone not working and is rethrown', async () => {
    fakeAudio(() => []);
    const refusal = new DOMException('no', 'NotAllowedError');
    getUserMedia.mockRejectedValueOnce(refusal);
    await expect(startMicrophoneTest()).rejects.toBe(refusal);
    expect(settingsState.testResults.microphone).toMatchObject({ isWorking: false, isRecording: false, canPlayback: false });
    expect(settingsState.isTesting.microphone).toBe(false);
  });

  it('plays the recording once at the speaker volume until it ends', async () => {
    fakeAudio(() => [255, 255, 255, 255]);
    await startMicrophoneTest();
    await vi.advanceTimersByTimeAsync(MICROPHONE_TEST_MS);
    settingsState.audioSettings.speakerVolume = 40;
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    playMicrophoneRecording();
    expect(settingsState.testResults.microphone.isPlayingBack).toBe(true);
    await vi.waitFor(() => expect(play).toHaveBeenCalledTimes(1));
    const audio = play.mock.contexts[0] as HTMLAudioElement;
    expect(audio.src).toBe('blob:test/1');
    expect(audio.volume).toBeCloseTo(0.4);
    playMicrophoneRecording();
    expect(play).toHaveBeenCalledTimes(1);
    audio.onended?.(new Event('ended'));
    expect(settingsState.testResults.microphone.isPlayingBack).toBe(false);
  });
});

describe('the speaker test', () => {
  it.each([
    ['left', -1],
    ['right', 1],
    ['both', 0],
  ] as const)('sweeps 440 to 880 Hz over 2 s in the %s ear, then records it heard after 3 s', async (ear, pan) => {
    const contexts = fakeAudio(() => [0, 0, 0, 0]);
    settingsState.audioSettings.speakerVolume = 60;
    await startSpeakerTest(ear);
    const context = contexts[0]!;
    expect(context.sinkId).toBe('out-1');
    expect(context.oscillator?.type).toBe('sine');
    expect(context.oscillator?.frequency.ramps).toEqual([
      ['set', 440, 10],
      ['exp', 880, 12],
    ]);
    expect(context.gain.gain.value).toBeCloseTo(0.3);
    expect(context.panner.pan.value).toBe(pan);
    expect(settingsState.testResults.speakers.testingEar).toBe(ear);
    settingsState.audioSettings.speakerVolume = 20;
    await vi.advanceTimersByTimeAsync(100);
    expect(context.gain.gain.value).toBeCloseTo(0.1);
    await vi.advanceTimersByTimeAsync(SPEAKER_TEST_MS - 100);
    expect(context.oscillator?.stopped).toBe(true);
    expect(context.closed).toBe(true);
    expect(settingsState.testResults.speakers).toMatchObject({ isWorking: true, testingEar: null, heard: { [ear]: true } });
    expect(settingsState.isTesting.speakers).toBe(false);
  });
});

it.each([
  ['1080p', 1920, 1080],
  ['720p', 1280, 720],
  ['480p', 640, 480],
])('the camera test at %s asks for %i x %i', async (resolution, width, height) => {
  settingsState.selectedVideoInput = 'cam-1';
  settingsState.videoSettings.preferredResolution = resolution;
  await startCameraTest();
  expect(getUserMedia).toHaveBeenCalledWith({
    video: {
      deviceId: { exact: 'cam-1' },
      width: { ideal: width },
      height: { ideal: height },
      frameRate: { ideal: 30 },
      facingMode: 'user',
    },
  });
  expect(settingsState.testResults.camera).toMatchObject({ isWorking: true, resolution: '1280x720', frameRate: 30 });
});

describe('volumes', () => {
  afterEach(() => releaseMicrophonePipeline());

  it('the speaker volume reaches every audio and video element', () => {
    document.body.innerHTML = '<audio></audio><video></video>';
    settingsState.audioSettings.speakerVolume = 30;
    applySpeakerVolume();
    for (const element of document.querySelectorAll<HTMLMediaElement>('audio, video')) expect(element.volume).toBeCloseTo(0.3);
    document.body.innerHTML = '';
  });

  it('the microphone gain is one pipeline per source track, replacing the sender track once', async () => {
    const contexts = fakeAudio(() => []);
    const replaceTrack = vi.fn(async () => undefined);
    let track = { id: 'mic-track', readyState: 'live' };
    vi.stubGlobal('MediaStream', class {});
    mediaSettingsPorts.set({
      call: {
        isConnected: () => true,
        liveMicrophone: () => ({ track: track as MediaStreamTrack, replaceTrack }),
      } as unknown as ActiveCall,
    });
    settingsState.audioSettings.microphoneVolume = 50;
    await applyMicrophoneVolume();
    expect(window.desiredMicrophoneVolume).toBe(50);
    expect(replaceTrack).toHaveBeenCalledWith({ id: 'processed' });
    expect(contexts[0]!.gain.gain.value).toBe(0.5);
    settingsState.audioSettings.microphoneVolume = 90;
    await applyMicrophoneVolume();
    expect(contexts).toHaveLength(1);
    expect(contexts[0]!.gain.gain.value).toBe(0.9);
    track = { id: 'new-track', readyState: 'live' };
    await applyMicrophoneVolume();
    expect(contexts).toHaveLength(2);
    expect(contexts[0]!.closed).toBe(true);
    expect(replaceTrack).toHaveBeenCalledTimes(2);
  });
});
