// The voice and video settings: devices, selections, capture and playback settings, device tests.
export * from './defaults';
export { settingsState, settingsStoreAdapter, useSettingsStore } from './state';
export { SETTINGS_STORAGE_KEY, SETTINGS_VERSION, loadSettings, persistSettings } from './persist';
export { enumerateDevices, fallbackSelection, watchDevices } from './devices';
export {
  pushToTalkKeyCode,
  resetToDefaults,
  selectAudioInput,
  selectAudioOutput,
  selectVideoInput,
  setPushToTalkKeybind,
  updateAudioSettings,
  updatePushToTalkSettings,
  updateQualitySettings,
  updateUIPreferences,
  updateVideoSettings,
} from './actions';
export { applyMicrophoneVolume, applySpeakerVolume, applyVolumeSettings, releaseMicrophonePipeline } from './volumes';
export { mediaSettingsPorts, type ActiveCall, type LiveMicrophone, type MediaSettingsPorts } from './ports';
export {
  endDeviceTests,
  levelOf,
  MICROPHONE_TEST_MS,
  playMicrophoneRecording,
  startCameraTest,
  startMicrophoneTest,
  startSpeakerTest,
  stopCameraTest,
  stopMicrophoneTest,
} from './deviceTests';
export { detectCapabilities } from './capabilities';
