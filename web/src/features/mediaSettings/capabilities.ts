// What the settings view shows of this browser: its codecs, screen capture and connection.
import { settingsState } from './state';

interface ConnectionInfo {
  type?: string;
  effectiveType?: string;
  rtt?: number;
  downlink?: number;
  saveData?: boolean;
}

function codecNames(kind: 'audio' | 'video'): string[] {
  const capabilities = globalThis.RTCRtpSender?.getCapabilities?.(kind);
  const names = (capabilities?.codecs ?? [])
    .map((codec) => codec.mimeType.split('/')[1] ?? '')
    .filter((name) => name && !['rtx', 'red', 'ulpfec', 'flexfec-03', 'CN', 'telephone-event'].includes(name));
  return [...new Set(names)];
}

/** Fills the codec, screen-share and network fields once per call. */
export function detectCapabilities(): void {
  settingsState.audioCodecs = codecNames('audio');
  const video = settingsState.videoCapabilities;
  video.supportedCodecs = codecNames('video');
  video.supportsScreenShare = typeof navigator.mediaDevices?.getDisplayMedia === 'function';
  const connection = (navigator as Navigator & { connection?: ConnectionInfo }).connection;
  if (!connection) return;
  Object.assign(settingsState.networkCapabilities, {
    connectionType: connection.type ?? 'unknown',
    effectiveType: connection.effectiveType ?? 'unknown',
    rtt: connection.rtt ?? null,
    downlink: connection.downlink ?? null,
    estimatedBandwidth: connection.downlink ?? null,
    saveData: connection.saveData ?? false,
  });
}
