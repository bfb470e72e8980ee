import { proxy } from 'valtio';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings, DEFAULT_AUDIO_SETTINGS, DEFAULT_PUSH_TO_TALK } from './defaults';
import { loadSettings, persistSettings, SETTINGS_STORAGE_KEY } from './persist';
import { fallbackSelection } from './devices';

afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

const store = (value: unknown) =>
  localStorage.setItem(SETTINGS_STORAGE_KEY, typeof value === 'string' ? value : JSON.stringify(value));

it('starts from the documented defaults', () => {
  const settings = defaultSettings();
  expect(settings).toMatchObject({
    selectedAudioInput: null,
    selectedAudioOutput: null,
    selectedVideoInput: null,
    devicePermissions: { microphone: 'prompt', camera: 'prompt', speaker: 'granted' },
    isTesting: { microphone: false, speakers: false, camera: false, echo: false },
    audioSettings: {
      echoCancellation: true,
      noiseSuppression: true,
      autoGainControl: true,
      preferredCodec: 'opus',
      sampleRate: 48000,
      channelCount: 2,
      microphoneVolume: 75,
      speakerVolume: 75,
      microphoneGain: 1,
    },
    videoSettings: { preferredResolution: '720p', preferredFrameRate: 30, facingMode: 'user', screenShareAudio: true },
    soundSettings: { enabled: true, volume: 80, joinLeave: true, muteUnmute: false, silentRinging: false, ringVolume: 100 },
    pushToTalk: { enabled: false, key: 'KeyT', releaseDelay: 200 },
    audioProcessingSettings: { spatialAudio: false, autoNormalization: true, mutedSpeechDetection: true },
    qualitySettings: { adaptiveQuality: false, lowBandwidthMode: false, proactiveAdaptation: true },
    networkCapabilities: { connectionType: 'unknown', effectiveType: 'unknown', rtt: null },
  });
  expect(settings.videoSettings.aspectRatio).toBeCloseTo(16 / 9);
  // Each call hands out its own groups, so a change never leaks into the defaults.
  settings.audioSettings.speakerVolume = 1;
  expect(defaultSettings().audioSettings.speakerVolume).toBe(75);
});

describe('loading livekit-settings', () => {
  it.each([
    ['absent', null],
    ['not JSON', '{"state": '],
    ['a list', '[1, 2]'],
    ['a number', '7'],
  ])('a record that is %s gives the defaults', (_case, text) => {
    if (text !== null) store(text);
    expect(loadSettings()).toEqual(defaultSettings());
  });

  it('reads the state member and lays only the eleven keys over the defaults', () => {
    store({
      state: {
        selectedAudioInput: 'mic-2',
        selectedVideoInput: null,
        audioSettings: { speakerVolume: 40, microphoneVolume: 60, noiseSuppression: false },
        pushToTalk: { enabled: true, key: 'KeyV', releaseDelay: 300 },
        soundSettings: { joinLeave: false },
        audioInputDevices: [{ deviceId: 'stale', label: 'x', kind: 'audioinput' }],
        isTesting: { microphone: true },
      },
      version: 2,
    });
    const settings = loadSettings();
    expect(settings.selectedAudioInput).toBe('mic-2');
    expect(settings.audioSettings).toEqual({
      ...DEFAULT_AUDIO_SETTINGS,
      speakerVolume: 40,
      microphoneVolume: 60,
      noiseSuppression: false,
    });
    expect(settings.pushToTalk).toEqual({ enabled: true, key: 'KeyV', releaseDelay: 300 });
    expect(settings.soundSettings.joinLeave).toBe(false);
    expect(settings.soundSettings.volume).toBe(80);
    expect(settings.audioInputDevices).toEqual([]);
    expect(settings.isTesting.microphone).toBe(false);
  });

  it('reads an older record kept without the state member', () => {
    store({ selectedAudioOutput: 'out-1', videoSettings: { preferredResolution: '1080p' } });
    const settings = loadSettings();
    expect(settings.selectedAudioOutput).toBe('out-1');
    expect(settings.videoSettings.preferredResolution).toBe('1080p');
    expect(settings.videoSettings.preferredFrameRate).toBe(30);
  });

  it.each([
    ['a speaker volume that is a word', { speakerVolume: 'loud', microphoneVolume: 20 }],
    ['a microphone volume that is null', { speakerVolume: 20, microphoneVolume: null }],
    ['no audio group at all', undefined],
  ])('repairs %s: volumes 75 and the processing flags on', (_case, audioSettings) => {
    store({
      state: {
        audioSettings: audioSettings && { ...audioSettings, echoCancellation: false, sampleRate: 16000 },
      },
      version: 2,
    });
    const audio = loadSettings().audioSettings;
    expect(audio).toMatchObject({
      speakerVolume: 75,
      microphoneVolume: 75,
      echoCancellation: true,
      noiseSuppression: true,
      autoGainControl: true,
    });
    if (audioSettings) expect(audio.sampleRate).toBe(16000);
  });

  it('a read that throws counts as absent', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('blocked');
    });
    expect(loadSettings()).toEqual(defaultSettings());
  });
});

describe('writing livekit-settings', () => {
  beforeEach(() => vi.useFakeTimers());

  it('writes version 2 with the persisted keys 100 ms after the last change', async () => {
    const state = proxy(defaultSettings());
    const stop = persistSettings(state);
    state.selectedAudioInput = 'mic-1';
    await vi.advanceTimersByTimeAsync(60);
    state.audioSettings.speakerVolume = 30;
    await vi.advanceTimersByTimeAsync(99);
    expect(localStorage.getItem(SETTINGS_STORAGE_KEY)).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    const written = JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? 'null');
    expect(written.version).toBe(2);
    expect(Object.keys(written.state).sort()).toEqual(
      [
        'selectedAudioInput',
        'selectedAudioOutput',
        'selectedVideoInput',
        'audioSettings',
        'videoSettings',
        'qualitySettings',
        'uiPreferences',
        'mobileSettings',
        'soundSettings',
        'audioProcessingSettings',
        'pushToTalk',
      ].sort(),
    );
    expect(written.state.selectedAudioInput).toBe('mic-1');
    expect(written.state.audioSettings.speakerVolume).toBe(30);
    expect(written.state.pushToTalk).toEqual(DEFAULT_PUSH_TO_TALK);
    stop();
  });

  it('a written record loads back as the same settings', async () => {
    const state = proxy(defaultSettings());
    const stop = persistSettings(state);
    state.pushToTalk.enabled = true;
    state.selectedVideoInput = 'cam-9';
    await vi.advanceTimersByTimeAsync(100);
    stop();
    expect(loadSettings()).toEqual({ ...defaultSettings(), pushToTalk: { ...DEFAULT_PUSH_TO_TALK, enabled: true }, selectedVideoInput: 'cam-9' });
  });

  it('ignores a write that fails', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    const state = proxy(defaultSettings());
    const stop = persistSettings(state);
    state.selectedAudioInput = 'mic-1';
    await expect(vi.advanceTimersByTimeAsync(100)).resolves.toBeDefined();
    stop();
  });
});

describe('selection fallback', () => {
  const device = (deviceId: string) => ({ deviceId, label: deviceId, kind: 'audioinput' as const });
  it.each([
    ['a listed selection stays', 'usb', ['default', 'usb'], 'usb'],
    ['an unplugged selection becomes default', 'usb', ['default', 'built-in'], 'default'],
    ['without default, the first device', 'usb', ['built-in', 'headset'], 'built-in'],
    ['no selection takes default', null, ['headset', 'default'], 'default'],
    ['no devices keep the selection', 'usb', [], 'usb'],
  ])('%s', (_case, current, ids, expected) => {
    expect(fallbackSelection(current, ids.map(device))).toBe(expected);
  });
});
