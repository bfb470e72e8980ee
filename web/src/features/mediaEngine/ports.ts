// What the engine needs of parts above it or not built yet: the voice and video settings, the
// voice state report and the channel's camera and screen-share rights. compose() fills it.
import { definePort } from '../../lib/port';

export interface EngineDevice {
  deviceId: string;
  label: string;
  kind: string;
}

/** The part of the settings store the engine reads. */
export interface EngineSettings {
  audioInputDevices: readonly EngineDevice[];
  selectedAudioInput: string | null;
  selectedAudioOutput: string | null;
  selectedVideoInput: string | null;
  audioSettings: {
    echoCancellation?: boolean;
    noiseSuppression?: boolean;
    autoGainControl?: boolean;
    sampleRate?: number;
    channelCount?: number;
  };
  videoSettings: {
    preferredResolution?: string;
    preferredFrameRate?: number;
    screenShareResolution?: string;
    screenShareFrameRate?: number;
    screenShareAudio?: boolean;
    screenShareOptimizeForVideo?: boolean;
  };
  soundSettings: { enabled?: boolean; volume?: number; joinLeave?: boolean };
  audioProcessingSettings: { mutedSpeechDetection?: boolean };
  qualitySettings: { adaptiveQuality?: boolean; lowBandwidthMode?: boolean };
}

export interface EngineSettingsPort {
  getState(): EngineSettings;
  enumerateDevices(askPermission?: boolean): Promise<unknown>;
  applyVolumeSettings(): Promise<unknown>;
  applyMicrophoneVolume(): Promise<unknown>;
}

export interface VoiceFlagsReport {
  selfMute: boolean;
  selfDeaf: boolean;
  selfVideo: boolean;
  selfStream: boolean;
}

export interface EnginePorts {
  settings: EngineSettingsPort;
  /** The own voice state report to the platform. */
  reportVoiceState(flags: VoiceFlagsReport): void;
  canUseCameraInCurrentChannel(): boolean;
  canScreenShareInCurrentChannel(): boolean;
}

export const enginePorts = definePort<EnginePorts>('Media engine ports');

export const ports = (): EnginePorts => enginePorts.get();

/** The settings as documented before the user changed any. */
export function defaultEngineSettings(): EngineSettings {
  return {
    audioInputDevices: [],
    selectedAudioInput: null,
    selectedAudioOutput: null,
    selectedVideoInput: null,
    audioSettings: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, sampleRate: 48000, channelCount: 2 },
    videoSettings: { preferredResolution: '720p', preferredFrameRate: 30, screenShareAudio: true },
    soundSettings: { enabled: true, volume: 80, joinLeave: true },
    audioProcessingSettings: { mutedSpeechDetection: true },
    qualitySettings: { adaptiveQuality: false, lowBandwidthMode: false },
  };
}
