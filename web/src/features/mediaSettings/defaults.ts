// The voice and video settings record and its defaults. The media room engine reads these when it
// builds rooms and tracks; only the persisted groups survive a reload.

export type PermissionWord = 'granted' | 'denied' | 'prompt';

export interface MediaDevice {
  deviceId: string;
  label: string;
  kind: MediaDeviceKind;
}

export interface AudioSettings {
  echoCancellation: boolean;
  noiseSuppression: boolean;
  autoGainControl: boolean;
  preferredCodec: string;
  sampleRate: number;
  channelCount: number;
  /** 0..100 */
  microphoneVolume: number;
  /** 0..100 */
  speakerVolume: number;
  microphoneGain: number;
}

export type ScreenShareResolution = '720p' | '1080p' | '1440p' | '4K';

export interface VideoSettings {
  preferredResolution: string;
  preferredFrameRate: number;
  facingMode: string;
  aspectRatio: number;
  screenShareAudio: boolean;
  screenShareResolution?: ScreenShareResolution;
  screenShareFrameRate?: number;
  screenShareOptimizeForVideo?: boolean;
  lastScreenSharePreset?: string;
}

export interface SoundSettings {
  enabled: boolean;
  volume: number;
  joinLeave: boolean;
  muteUnmute: boolean;
  silentRinging: boolean;
  ringVolume: number;
}

export interface PushToTalkSettings {
  enabled: boolean;
  /** A key code such as "KeyT". */
  key: string;
  /** ms before re-muting after the key is released. */
  releaseDelay: number;
}

export interface AudioProcessingSettings {
  spatialAudio: boolean;
  autoNormalization: boolean;
  mutedSpeechDetection: boolean;
}

export interface QualitySettings {
  videoQuality: string;
  audioQuality: string;
  adaptiveQuality: boolean;
  lowBandwidthMode: boolean;
  batteryOptimized: boolean;
  proactiveAdaptation: boolean;
}

export interface UiPreferences {
  theme: string;
  language: string;
  showConnectionQuality: boolean;
  showParticipantNames: boolean;
  autoHideControls: boolean;
  enableNotifications: boolean;
}

export interface MobileSettings {
  reducedMotion: boolean;
  hapticFeedback: boolean;
  gestureControls: boolean;
  pipMode: boolean;
  backgroundMode: string;
}

export interface SupportedResolution {
  name: string;
  width: number;
  height: number;
  frameRates: number[];
}

export interface VideoCapabilities {
  supportedResolutions: SupportedResolution[];
  maxFrameRate: number;
  supportedCodecs: string[];
  maxWidth: number;
  maxHeight: number;
  supportsScreenShare: boolean;
  maxScreenShareWidth: number;
  maxScreenShareHeight: number;
}

export interface NetworkCapabilities {
  estimatedBandwidth: number | null;
  connectionType: string;
  effectiveType: string;
  rtt: number | null;
  downlink: number | null;
  saveData: boolean;
}

export interface MicrophoneTestResult {
  level: number;
  maxLevel: number;
  isWorking: boolean | null;
  lastTested: number | null;
  isRecording: boolean;
  canPlayback: boolean;
  /** An object address of the last recording; revoked when replaced. */
  recordingUrl: string | null;
  isPlayingBack: boolean;
}

export type Ear = 'left' | 'right' | 'both';

export interface SpeakerTestResult {
  level: number;
  isWorking: boolean | null;
  lastTested: number | null;
  /** The ear under test, while one runs. */
  testingEar: Ear | null;
  heard: Partial<Record<Ear, boolean>>;
}

export interface CameraTestResult {
  isWorking: boolean | null;
  lastTested: number | null;
  stream: MediaStream | null;
  resolution: string | null;
  frameRate: number | null;
}

export interface TestResults {
  microphone: MicrophoneTestResult;
  speakers: SpeakerTestResult;
  camera: CameraTestResult;
}

export interface SettingsState {
  audioInputDevices: MediaDevice[];
  audioOutputDevices: MediaDevice[];
  videoInputDevices: MediaDevice[];
  selectedAudioInput: string | null;
  selectedAudioOutput: string | null;
  selectedVideoInput: string | null;
  isEnumeratingDevices: boolean;
  devicePermissions: { microphone: PermissionWord; camera: PermissionWord; speaker: PermissionWord };
  isTesting: { microphone: boolean; speakers: boolean; camera: boolean; echo: boolean };
  testResults: TestResults;
  audioSettings: AudioSettings;
  videoSettings: VideoSettings;
  soundSettings: SoundSettings;
  pushToTalk: PushToTalkSettings;
  audioProcessingSettings: AudioProcessingSettings;
  qualitySettings: QualitySettings;
  uiPreferences: UiPreferences;
  mobileSettings: MobileSettings;
  videoCapabilities: VideoCapabilities;
  audioCodecs: string[];
  networkCapabilities: NetworkCapabilities;
}

export const DEFAULT_AUDIO_SETTINGS: AudioSettings = {
  echoCancellation: true,
  noiseSuppression: true,
  autoGainControl: true,
  preferredCodec: 'opus',
  sampleRate: 48000,
  channelCount: 2,
  microphoneVolume: 75,
  speakerVolume: 75,
  microphoneGain: 1,
};

export const DEFAULT_VIDEO_SETTINGS: VideoSettings = {
  preferredResolution: '720p',
  preferredFrameRate: 30,
  facingMode: 'user',
  aspectRatio: 16 / 9,
  screenShareAudio: true,
};

export const DEFAULT_SOUND_SETTINGS: SoundSettings = {
  enabled: true,
  volume: 80,
  joinLeave: true,
  muteUnmute: false,
  silentRinging: false,
  ringVolume: 100,
};

export const DEFAULT_PUSH_TO_TALK: PushToTalkSettings = { enabled: false, key: 'KeyT', releaseDelay: 200 };

export const DEFAULT_AUDIO_PROCESSING: AudioProcessingSettings = {
  spatialAudio: false,
  autoNormalization: true,
  mutedSpeechDetection: true,
};

export const DEFAULT_QUALITY_SETTINGS: QualitySettings = {
  videoQuality: 'high',
  audioQuality: 'high',
  adaptiveQuality: false,
  lowBandwidthMode: false,
  batteryOptimized: false,
  proactiveAdaptation: true,
};

export const DEFAULT_UI_PREFERENCES: UiPreferences = {
  theme: 'dark',
  language: 'en',
  showConnectionQuality: true,
  showParticipantNames: true,
  autoHideControls: true,
  enableNotifications: true,
};

export const DEFAULT_MOBILE_SETTINGS: MobileSettings = {
  reducedMotion: false,
  hapticFeedback: true,
  gestureControls: true,
  pipMode: true,
  backgroundMode: 'audio-only',
};

export function initialMicrophoneResult(): MicrophoneTestResult {
  return {
    level: 0,
    maxLevel: 0,
    isWorking: null,
    lastTested: null,
    isRecording: false,
    canPlayback: false,
    recordingUrl: null,
    isPlayingBack: false,
  };
}

export function initialTestResults(): TestResults {
  return {
    microphone: initialMicrophoneResult(),
    speakers: { level: 0, isWorking: null, lastTested: null, testingEar: null, heard: {} },
    camera: { isWorking: null, lastTested: null, stream: null, resolution: null, frameRate: null },
  };
}

/** A fresh record of every default; nested groups are new objects each call. */
export function defaultSettings(): SettingsState {
  return {
    audioInputDevices: [],
    audioOutputDevices: [],
    videoInputDevices: [],
    selectedAudioInput: null,
    selectedAudioOutput: null,
    selectedVideoInput: null,
    isEnumeratingDevices: false,
    devicePermissions: { microphone: 'prompt', camera: 'prompt', speaker: 'granted' },
    isTesting: { microphone: false, speakers: false, camera: false, echo: false },
    testResults: initialTestResults(),
    audioSettings: { ...DEFAULT_AUDIO_SETTINGS },
    videoSettings: { ...DEFAULT_VIDEO_SETTINGS },
    soundSettings: { ...DEFAULT_SOUND_SETTINGS },
    pushToTalk: { ...DEFAULT_PUSH_TO_TALK },
    audioProcessingSettings: { ...DEFAULT_AUDIO_PROCESSING },
    qualitySettings: { ...DEFAULT_QUALITY_SETTINGS },
    uiPreferences: { ...DEFAULT_UI_PREFERENCES },
    mobileSettings: { ...DEFAULT_MOBILE_SETTINGS },
    videoCapabilities: {
      supportedResolutions: [],
      maxFrameRate: 30,
      supportedCodecs: [],
      maxWidth: 1920,
      maxHeight: 1080,
      supportsScreenShare: false,
      maxScreenShareWidth: 1920,
      maxScreenShareHeight: 1080,
    },
    audioCodecs: [],
    networkCapabilities: {
      estimatedBandwidth: null,
      connectionType: 'unknown',
      effectiveType: 'unknown',
      rtt: null,
      downlink: null,
      saveData: false,
    },
  };
}
