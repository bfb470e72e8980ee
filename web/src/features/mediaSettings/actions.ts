// Selecting devices and changing settings; changes that the running call must see reach it
// through the engine's port.
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import {
  DEFAULT_AUDIO_PROCESSING,
  DEFAULT_AUDIO_SETTINGS,
  DEFAULT_MOBILE_SETTINGS,
  DEFAULT_QUALITY_SETTINGS,
  DEFAULT_SOUND_SETTINGS,
  DEFAULT_UI_PREFERENCES,
  DEFAULT_VIDEO_SETTINGS,
  type AudioSettings,
  type PushToTalkSettings,
  type QualitySettings,
  type UiPreferences,
  type VideoSettings,
} from './defaults';
import { activeCall } from './ports';
import { settingsState } from './state';
import { applyMicrophoneVolume, applySpeakerVolume } from './volumes';

const logger = createLogger('MediaSettings');

export const MICROPHONE_RESTART_DELAY_MS = 100;
export const SCREEN_SHARE_RESTART_DELAY_MS = 500;

function logFailure(what: string): (error: unknown) => void {
  return (error) => logger.warn(`${what} failed:`, error);
}

export function selectAudioInput(id: string, silent = false): void {
  settingsState.selectedAudioInput = id;
  if (silent || !activeCall().isConnected()) return;
  activeCall().applySelectedDevicesToActiveCall(true).catch(logFailure('Microphone switch'));
}

export function selectAudioOutput(id: string, silent = false): void {
  settingsState.selectedAudioOutput = id;
  if (silent || !activeCall().isConnected()) return;
  activeCall().applySelectedDevicesToActiveCall(false).catch(logFailure('Output switch'));
}

export function selectVideoInput(id: string, silent = false): void {
  settingsState.selectedVideoInput = id;
  const call = activeCall();
  if (silent || !call.isConnected() || !call.isCameraOn()) return;
  call.applySelectedDevicesToActiveCall(true).catch(logFailure('Camera switch'));
}

const PROCESSING_FLAGS = ['echoCancellation', 'noiseSuppression', 'autoGainControl'] as const;

export function updateAudioSettings(partial: Partial<AudioSettings>): void {
  const before = { ...settingsState.audioSettings };
  Object.assign(settingsState.audioSettings, partial);
  const after = settingsState.audioSettings;
  if (after.speakerVolume !== before.speakerVolume) applySpeakerVolume();
  if (after.microphoneVolume !== before.microphoneVolume) void applyMicrophoneVolume();
  if (!PROCESSING_FLAGS.some((flag) => flag in partial)) return;
  const call = activeCall();
  if (!call.isConnected() || call.isMuted()) return;
  clock.setTimeout(() => {
    call.restartMicrophone().catch(logFailure('Microphone restart'));
  }, MICROPHONE_RESTART_DELAY_MS);
}

const SCREEN_SHARE_KEYS = ['screenShareResolution', 'screenShareFrameRate', 'screenShareAudio'] as const;

export function updateVideoSettings(partial: Partial<VideoSettings>): void {
  Object.assign(settingsState.videoSettings, partial);
  if (!SCREEN_SHARE_KEYS.some((key) => key in partial)) return;
  const call = activeCall();
  if (!call.isScreenSharing()) return;
  clock.setTimeout(() => {
    call.restartScreenShare().catch(logFailure('Screen share restart'));
  }, SCREEN_SHARE_RESTART_DELAY_MS);
}

export function updateQualitySettings(partial: Partial<QualitySettings>): void {
  Object.assign(settingsState.qualitySettings, partial);
}

export function updateUIPreferences(partial: Partial<UiPreferences>): void {
  Object.assign(settingsState.uiPreferences, partial);
}

export function updatePushToTalkSettings(partial: Partial<PushToTalkSettings>): void {
  Object.assign(settingsState.pushToTalk, partial);
}

/** The key code push-to-talk stores for a keybind's key: "Key" and the letter for one character. */
export function pushToTalkKeyCode(key: string): string {
  return key.length === 1 ? `Key${key.toUpperCase()}` : key;
}

/** A keybind for push-to-talk enables it with that key; removing the keybind (null) disables it. */
export function setPushToTalkKeybind(key: string | null): void {
  if (key === null) updatePushToTalkSettings({ enabled: false });
  else updatePushToTalkSettings({ enabled: true, key: pushToTalkKeyCode(key) });
}

/** Every setting back to its default except the device selections and push-to-talk. */
export function resetToDefaults(): void {
  settingsState.audioSettings = { ...DEFAULT_AUDIO_SETTINGS };
  settingsState.videoSettings = { ...DEFAULT_VIDEO_SETTINGS };
  settingsState.soundSettings = { ...DEFAULT_SOUND_SETTINGS };
  settingsState.audioProcessingSettings = { ...DEFAULT_AUDIO_PROCESSING };
  settingsState.qualitySettings = { ...DEFAULT_QUALITY_SETTINGS };
  settingsState.uiPreferences = { ...DEFAULT_UI_PREFERENCES };
  settingsState.mobileSettings = { ...DEFAULT_MOBILE_SETTINGS };
}
