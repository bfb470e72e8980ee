// Voice messages: the recording format, the WAV re-encoding, and which file goes out under which name.
import { MAX_FILE_BYTES } from './files';

export const RECORDING_TYPES = ['audio/webm;codecs=opus', 'audio/ogg;codecs=opus', 'audio/webm', 'audio/ogg'] as const;

export function recordingType(isSupported: (type: string) => boolean): string | undefined {
  return RECORDING_TYPES.find((type) => isSupported(type));
}

/** The extension names what the file holds, so the server serves it as what it is. */
export function voiceExtension(contentType: string): string {
  const type = contentType.toLowerCase();
  if (type.startsWith('audio/wav') || type.startsWith('audio/x-wav')) return 'wav';
  if (type.includes('ogg')) return 'ogg';
  return 'webm';
}

export function voiceFileName(contentType: string, now: number): string {
  return `voice-message-${now}.${voiceExtension(contentType)}`;
}

/**
 * The re-encoded WAV when it fits the upload limit, else the compressed recording when that fits;
 * null when neither does.
 */
export function pickVoiceBlob(original: Blob, wav: Blob | null, limit = MAX_FILE_BYTES): Blob | null {
  if (wav && wav.size <= limit) return wav;
  return original.size <= limit ? original : null;
}

interface PcmSource {
  numberOfChannels: number;
  sampleRate: number;
  length: number;
  getChannelData(channel: number): Float32Array;
}

/** RIFF WAVE, 16-bit little-endian PCM, the channels interleaved. */
export function encodeWav(audio: PcmSource): Blob {
  const channels = audio.numberOfChannels;
  const bytes = audio.length * channels * 2;
  const view = new DataView(new ArrayBuffer(44 + bytes));
  const ascii = (at: number, text: string) => {
    for (let i = 0; i < text.length; i += 1) view.setUint8(at + i, text.charCodeAt(i));
  };
  ascii(0, 'RIFF');
  view.setUint32(4, 36 + bytes, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, audio.sampleRate, true);
  view.setUint32(28, audio.sampleRate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  ascii(36, 'data');
  view.setUint32(40, bytes, true);
  const data = Array.from({ length: channels }, (_, channel) => audio.getChannelData(channel));
  let at = 44;
  for (let i = 0; i < audio.length; i += 1) {
    for (const samples of data) {
      const sample = Math.max(-1, Math.min(1, samples[i] ?? 0));
      view.setInt16(at, sample < 0 ? sample * 0x8000 : sample * 0x7fff, true);
      at += 2;
    }
  }
  return new Blob([view.buffer], { type: 'audio/wav' });
}

export function formatDuration(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
