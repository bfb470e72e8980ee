// Speaker volume on every media element, and the microphone gain through one audio pipeline per
// page. Failures are ignored: a volume that cannot be applied leaves the sound as it was.
import { activeCall } from './ports';
import { settingsState } from './state';

declare global {
  interface Window {
    desiredMicrophoneVolume?: number;
    livekitVolumeSettings?: { microphoneVolume: number; speakerVolume: number };
  }
}

interface GainPipeline {
  context: AudioContext;
  source: MediaStreamAudioSourceNode;
  gain: GainNode;
  destination: MediaStreamAudioDestinationNode;
  processedTrack: MediaStreamTrack;
  sourceTrackId: string;
}

let pipeline: GainPipeline | null = null;

export function applySpeakerVolume(): void {
  const volume = settingsState.audioSettings.speakerVolume / 100;
  if (!Number.isFinite(volume)) return;
  for (const element of document.querySelectorAll<HTMLMediaElement>('audio, video')) {
    element.volume = Math.min(1, Math.max(0, volume));
  }
}

function closePipeline(): void {
  const old = pipeline;
  pipeline = null;
  old?.context.close().catch(() => undefined);
}

export async function applyMicrophoneVolume(): Promise<void> {
  const volume = settingsState.audioSettings.microphoneVolume;
  window.desiredMicrophoneVolume = volume;
  try {
    const call = activeCall();
    if (!call.isConnected()) return;
    const live = call.liveMicrophone();
    if (!live || live.track.readyState !== 'live') return;
    const gainValue = volume / 100;
    if (pipeline && pipeline.sourceTrackId === live.track.id) {
      pipeline.gain.gain.value = gainValue;
      return;
    }
    closePipeline();
    const context = new AudioContext();
    const source = context.createMediaStreamSource(new MediaStream([live.track]));
    const gain = context.createGain();
    gain.gain.value = gainValue;
    const destination = context.createMediaStreamDestination();
    source.connect(gain);
    gain.connect(destination);
    const [processedTrack] = destination.stream.getAudioTracks();
    if (!processedTrack) {
      context.close().catch(() => undefined);
      return;
    }
    pipeline = { context, source, gain, destination, processedTrack, sourceTrackId: live.track.id };
    await live.replaceTrack(processedTrack);
  } catch {
    // The call keeps the microphone at its own level.
  }
}

export async function applyVolumeSettings(): Promise<void> {
  applySpeakerVolume();
  await applyMicrophoneVolume();
  const { microphoneVolume, speakerVolume } = settingsState.audioSettings;
  window.livekitVolumeSettings = { microphoneVolume, speakerVolume };
}

/** Drops the gain pipeline; the engine calls it when its room ends. */
export function releaseMicrophonePipeline(): void {
  closePipeline();
}
