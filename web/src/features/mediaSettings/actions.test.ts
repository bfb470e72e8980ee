import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  pushToTalkKeyCode,
  resetToDefaults,
  selectAudioInput,
  selectVideoInput,
  setPushToTalkKeybind,
  updateAudioSettings,
  updateVideoSettings,
} from './actions';
import { defaultSettings, DEFAULT_AUDIO_SETTINGS } from './defaults';
import { levelOf } from './deviceTests';
import { mediaSettingsPorts, type ActiveCall } from './ports';
import { settingsState } from './state';

let call: { [K in keyof ActiveCall]: ReturnType<typeof vi.fn> };
let connected: boolean;
let muted: boolean;
let cameraOn: boolean;
let sharing: boolean;

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(settingsState, defaultSettings());
  connected = true;
  muted = false;
  cameraOn = false;
  sharing = false;
  call = {
    isConnected: vi.fn(() => connected),
    isMuted: vi.fn(() => muted),
    isCameraOn: vi.fn(() => cameraOn),
    isScreenSharing: vi.fn(() => sharing),
    applySelectedDevicesToActiveCall: vi.fn(async () => undefined),
    restartMicrophone: vi.fn(async () => undefined),
    restartScreenShare: vi.fn(async () => undefined),
    liveMicrophone: vi.fn(() => null),
  };
  mediaSettingsPorts.set({ call: call as unknown as ActiveCall });
});

afterEach(() => vi.useRealTimers());

describe('processing changes restart the microphone', () => {
  it.each([
    ['unmuted in a call', true, false, 1],
    ['muted in a call', true, true, 0],
    ['outside a call', false, false, 0],
  ])('%s: restarts %i times', async (_case, inCall, isMuted, restarts) => {
    connected = inCall;
    muted = isMuted;
    updateAudioSettings({ noiseSuppression: false });
    await vi.advanceTimersByTimeAsync(99);
    expect(call.restartMicrophone).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(call.restartMicrophone).toHaveBeenCalledTimes(restarts);
    expect(settingsState.audioSettings.noiseSuppression).toBe(false);
  });

  it('a volume change does not restart it', async () => {
    updateAudioSettings({ speakerVolume: 20 });
    await vi.advanceTimersByTimeAsync(500);
    expect(call.restartMicrophone).not.toHaveBeenCalled();
  });
});

it.each([
  [{ screenShareFrameRate: 15 }, true, 1],
  [{ screenShareAudio: false }, true, 1],
  [{ screenShareFrameRate: 15 }, false, 0],
  [{ preferredFrameRate: 15 }, true, 0],
])('video change %j while sharing %s restarts the share %i times after 500 ms', async (partial, isSharing, restarts) => {
  sharing = isSharing;
  updateVideoSettings(partial);
  await vi.advanceTimersByTimeAsync(499);
  expect(call.restartScreenShare).not.toHaveBeenCalled();
  await vi.advanceTimersByTimeAsync(1);
  expect(call.restartScreenShare).toHaveBeenCalledTimes(restarts);
});

it.each([
  ['microphone in a call', () => selectAudioInput('mic-2'), true, false, [true]],
  ['microphone, silent', () => selectAudioInput('mic-2', true), true, false, []],
  ['microphone outside a call', () => selectAudioInput('mic-2'), false, false, []],
  ['camera while it is off', () => selectVideoInput('cam-2'), true, false, []],
  ['camera while it is on', () => selectVideoInput('cam-2'), true, true, [true]],
])('selecting the %s switches the call: %j', (_case, select, inCall, camera, switches) => {
  connected = inCall;
  cameraOn = camera;
  select();
  expect(call.applySelectedDevicesToActiveCall.mock.calls.map(([inputs]) => inputs)).toEqual(switches);
});

it('reset to defaults keeps the device selections and push-to-talk', () => {
  settingsState.selectedAudioInput = 'mic-2';
  settingsState.selectedVideoInput = 'cam-2';
  settingsState.pushToTalk = { enabled: true, key: 'KeyV', releaseDelay: 350 };
  settingsState.audioSettings.speakerVolume = 10;
  settingsState.qualitySettings.lowBandwidthMode = true;
  settingsState.soundSettings.enabled = false;
  resetToDefaults();
  expect(settingsState.selectedAudioInput).toBe('mic-2');
  expect(settingsState.selectedVideoInput).toBe('cam-2');
  expect(settingsState.pushToTalk).toEqual({ enabled: true, key: 'KeyV', releaseDelay: 350 });
  expect(settingsState.audioSettings).toEqual(DEFAULT_AUDIO_SETTINGS);
  expect(settingsState.qualitySettings.lowBandwidthMode).toBe(false);
  expect(settingsState.soundSettings.enabled).toBe(true);
});

it.each([
  ['v', 'KeyV'],
  ['Space', 'Space'],
  ['F8', 'F8'],
])('a push-to-talk keybind %s stores the key code %s', (key, code) => {
  expect(pushToTalkKeyCode(key)).toBe(code);
  setPushToTalkKeybind(key);
  expect(settingsState.pushToTalk).toMatchObject({ enabled: true, key: code });
  setPushToTalkKeybind(null);
  expect(settingsState.pushToTalk).toMatchObject({ enabled: false, key: code });
});

it.each([
  [[], 0],
  [[0, 0, 0, 0], 0],
  [[255, 255], 100],
  [[255, 0], 50],
  [[13, 13, 13], 5],
])('the level of bins %j is %i', (bins, level) => {
  expect(levelOf(new Uint8Array(bins))).toBe(level);
});
