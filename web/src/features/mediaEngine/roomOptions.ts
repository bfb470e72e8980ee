// Room options, capture constraints and publishing presets, all read from the settings at the
// moment they are needed. The presets are the media library's own.
import {
  ScreenSharePresets,
  VideoPresets,
  type AudioCaptureOptions,
  type ScreenShareCaptureOptions,
  type TrackPublishOptions,
  type VideoCaptureOptions,
  type VideoEncoding,
  type VideoPreset,
} from 'livekit-client';
import type { EngineRoomOptions } from './libraryRoom';
import type { EngineSettings } from './ports';

interface Size {
  width: number;
  height: number;
}

const DEFAULT_SIZE: Size = { width: 1280, height: 720 };
const CAPTURE_SIZES: Record<string, Size> = {
  '480p': { width: 640, height: 480 },
  '720p': DEFAULT_SIZE,
  '1080p': { width: 1920, height: 1080 },
};
const LOW_BANDWIDTH = { width: 640, height: 480, frameRate: 15 };

const SCREEN_SHARE_BITRATES: Record<string, number> = {
  '720p': 2_000_000,
  '1080p': 5_000_000,
  '1440p': 8_000_000,
  '4K': 14_000_000,
};
const SCREEN_SHARE_FLOORS: Record<string, number> = { '1440p': 8_000_000, '4K': 14_000_000 };

const lowBandwidth = (settings: EngineSettings) => settings.qualitySettings.lowBandwidthMode === true;

/** The camera's publishing preset. */
export function cameraPreset(settings: EngineSettings): VideoPreset {
  if (lowBandwidth(settings)) return VideoPresets.h360;
  switch (settings.videoSettings.preferredResolution) {
    case '480p':
      return VideoPresets.h360;
    case '1080p':
      return VideoPresets.h1080;
    default:
      return VideoPresets.h720;
  }
}

/** The camera's capture size and frame rate. */
export function cameraCapture(settings: EngineSettings): Size & { frameRate: number } {
  if (lowBandwidth(settings)) return { ...LOW_BANDWIDTH };
  const size = CAPTURE_SIZES[settings.videoSettings.preferredResolution ?? ''] ?? DEFAULT_SIZE;
  return { ...size, frameRate: settings.videoSettings.preferredFrameRate ?? 30 };
}

function processing(settings: EngineSettings) {
  const audio = settings.audioSettings;
  return {
    echoCancellation: audio.echoCancellation ?? true,
    noiseSuppression: audio.noiseSuppression ?? true,
    autoGainControl: audio.autoGainControl ?? true,
  };
}

export function roomOptions(settings: EngineSettings): EngineRoomOptions {
  const capture = cameraCapture(settings);
  const shareResolution = settings.videoSettings.screenShareResolution ?? '';
  const input = settings.selectedAudioInput;
  return {
    adaptiveStream: settings.qualitySettings.adaptiveQuality ?? true,
    dynacast: true,
    videoCaptureDefaults: {
      ...(settings.selectedVideoInput ? { deviceId: settings.selectedVideoInput } : {}),
      resolution: capture,
    },
    publishDefaults: {
      videoEncoding: cameraPreset(settings).encoding,
      screenShareEncoding: {
        maxBitrate: SCREEN_SHARE_BITRATES[shareResolution] ?? 5_000_000,
        maxFramerate: settings.videoSettings.screenShareFrameRate ?? 30,
      },
    },
    audioCaptureDefaults: {
      ...(input && input !== 'default' ? { deviceId: input } : {}),
      ...processing(settings),
    },
  };
}

/** Microphone constraints for a device (the selected one when none is given). */
export function audioConstraints(settings: EngineSettings, deviceId?: string | null): AudioCaptureOptions {
  const id = deviceId ?? settings.selectedAudioInput;
  return {
    ...(id && id !== 'default' ? { deviceId: { ideal: id } } : {}),
    ...processing(settings),
    sampleRate: settings.audioSettings.sampleRate ?? 48000,
    channelCount: settings.audioSettings.channelCount ?? 2,
  };
}

export const PLAIN_AUDIO: AudioCaptureOptions = {
  echoCancellation: true,
  noiseSuppression: true,
  autoGainControl: true,
};

export function videoConstraints(settings: EngineSettings): VideoCaptureOptions {
  const capture = cameraCapture(settings);
  return {
    ...(settings.selectedVideoInput ? { deviceId: { exact: settings.selectedVideoInput } } : {}),
    resolution: capture,
  };
}

export function cameraPublishOptions(settings: EngineSettings): TrackPublishOptions {
  return { videoEncoding: cameraPreset(settings).encoding };
}

export interface ScreenShareSetup {
  capture: ScreenShareCaptureOptions;
  publish: TrackPublishOptions;
  encoding: VideoEncoding;
}

function screenPreset(resolution: string, frameRate: number): VideoPreset {
  const fast = frameRate >= 30;
  switch (resolution) {
    case '720p':
      return fast ? ScreenSharePresets.h720fps30 : ScreenSharePresets.h720fps15;
    case '1080p':
      return fast ? ScreenSharePresets.h1080fps30 : ScreenSharePresets.h1080fps15;
    case '1440p':
    case '4K':
      return ScreenSharePresets.original;
    default:
      return ScreenSharePresets.h1080fps30;
  }
}

export function screenShareSetup(settings: EngineSettings): ScreenShareSetup {
  const video = settings.videoSettings;
  const resolution = video.screenShareResolution ?? '1080p';
  const frameRate = video.screenShareFrameRate ?? 30;
  const audio = video.screenShareAudio !== false;
  const forVideo = video.screenShareOptimizeForVideo === true;
  const preset = screenPreset(resolution, frameRate);
  let maxBitrate = Math.max(preset.encoding.maxBitrate, SCREEN_SHARE_FLOORS[resolution] ?? 0);
  if (forVideo) maxBitrate = Math.round(maxBitrate * 1.5);
  const encoding: VideoEncoding = { ...preset.encoding, maxBitrate, maxFramerate: frameRate };
  return {
    encoding,
    capture: {
      audio,
      selfBrowserSurface: 'include',
      resolution: { ...preset.resolution, frameRate },
      contentHint: forVideo ? 'motion' : 'detail',
      preferCurrentTab: false,
      surfaceSwitching: 'include',
      systemAudio: audio ? 'include' : 'exclude',
    },
    publish: { screenShareEncoding: encoding },
  };
}
