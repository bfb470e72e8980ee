// The device tests of the settings view: the microphone (5 s with a level and a recording to play
// back), the speakers (a rising tone in one ear) and the camera (a preview stream). The running
// test's browser objects stay here, outside the store; the store holds only what views show.
import { ref } from 'valtio';
import { clock, type TimerHandle } from '../../lib/clock';
import { initialMicrophoneResult, type Ear } from './defaults';
import { settingsState } from './state';

export const MICROPHONE_TEST_MS = 5000;
export const SPEAKER_TEST_MS = 3000;
const SWEEP_SECONDS = 2;
const SWEEP_FROM_HZ = 440;
const SWEEP_TO_HZ = 880;
/** A level above this counts as a working microphone. */
export const WORKING_LEVEL = 5;

interface MicrophoneRun {
  stream: MediaStream;
  context: AudioContext;
  recorder: MediaRecorder;
  chunks: Blob[];
  timer: TimerHandle;
  frame: number;
}

let microphone: MicrophoneRun | null = null;
// A recording that finishes after a newer test began, or after the view closed, is dropped.
let recordingGeneration = 0;
let speakerContext: AudioContext | null = null;
let playback: HTMLAudioElement | null = null;

/** Mean of the analyser's frequency bins as 0..100. */
export function levelOf(bins: Uint8Array): number {
  if (bins.length === 0) return 0;
  let sum = 0;
  for (const bin of bins) sum += bin;
  return Math.round((sum / bins.length / 255) * 100);
}

function forgetRecording(): void {
  const result = settingsState.testResults.microphone;
  if (result.recordingUrl) URL.revokeObjectURL(result.recordingUrl);
  result.recordingUrl = null;
  result.canPlayback = false;
}

function exactDevice(id: string | null): ConstrainDOMString | undefined {
  return id ? { exact: id } : undefined;
}

function microphoneConstraints(): MediaTrackConstraints {
  const { echoCancellation, noiseSuppression, autoGainControl } = settingsState.audioSettings;
  return { deviceId: exactDevice(settingsState.selectedAudioInput), echoCancellation, noiseSuppression, autoGainControl };
}

function meter(context: AudioContext, source: AudioNode): () => number {
  const analyser = context.createAnalyser();
  analyser.fftSize = 256;
  source.connect(analyser);
  const bins = new Uint8Array(analyser.frequencyBinCount);
  return () => {
    analyser.getByteFrequencyData(bins);
    return levelOf(bins);
  };
}

function sampleMicrophone(read: () => number): void {
  if (!microphone) return;
  const level = read();
  const result = settingsState.testResults.microphone;
  result.level = level;
  result.isWorking = level > WORKING_LEVEL;
  result.lastTested = clock.now();
  result.maxLevel = Math.max(result.maxLevel, level);
  microphone.frame = requestAnimationFrame(() => sampleMicrophone(read));
}

function keepRecording(chunks: Blob[], type: string, generation: number): void {
  if (chunks.length === 0 || generation !== recordingGeneration) return;
  const result = settingsState.testResults.microphone;
  result.recordingUrl = URL.createObjectURL(new Blob(chunks, { type }));
  result.canPlayback = true;
}

export async function startMicrophoneTest(): Promise<void> {
  if (settingsState.isTesting.microphone) return;
  settingsState.isTesting.microphone = true;
  const generation = ++recordingGeneration;
  forgetRecording();
  Object.assign(settingsState.testResults.microphone, {
    level: 0,
    maxLevel: 0,
    isWorking: null,
    lastTested: null,
    isRecording: true,
  });
  let stream: MediaStream | null = null;
  try {
    stream = await navigator.mediaDevices.getUserMedia({ audio: microphoneConstraints() });
    const context = new AudioContext();
    const read = meter(context, context.createMediaStreamSource(stream));
    const recorder = new MediaRecorder(stream);
    const chunks: Blob[] = [];
    recorder.ondataavailable = (event) => {
      if (event.data.size > 0) chunks.push(event.data);
    };
    recorder.onstop = () => keepRecording(chunks, recorder.mimeType, generation);
    recorder.start();
    const timer = clock.setTimeout(stopMicrophoneTest, MICROPHONE_TEST_MS);
    microphone = { stream, context, recorder, chunks, timer, frame: 0 };
    sampleMicrophone(read);
  } catch (error) {
    for (const track of stream?.getTracks() ?? []) track.stop();
    Object.assign(settingsState.testResults.microphone, { isWorking: false, isRecording: false });
    settingsState.isTesting.microphone = false;
    throw error;
  }
}

export function stopMicrophoneTest(): void {
  const run = microphone;
  microphone = null;
  if (run) {
    clock.clearTimeout(run.timer);
    cancelAnimationFrame(run.frame);
    if (run.recorder.state !== 'inactive') run.recorder.stop();
    for (const track of run.stream.getTracks()) track.stop();
    run.context.close().catch(() => undefined);
  }
  const result = settingsState.testResults.microphone;
  result.isRecording = false;
  // The verdict is the loudest moment of the test, not its last frame, which may fall in a pause.
  if (run) result.isWorking = result.maxLevel > WORKING_LEVEL;
  settingsState.isTesting.microphone = false;
}

function speakerGain(): number {
  const volume = settingsState.audioSettings.speakerVolume;
  return Number.isFinite(volume) ? (volume / 100) * 0.5 : 0.5;
}

async function useSelectedOutput(target: { setSinkId?: (id: string) => Promise<void> }): Promise<void> {
  const id = settingsState.selectedAudioOutput;
  if (!id || !target.setSinkId) return;
  try {
    await target.setSinkId(id === 'default' ? '' : id);
  } catch {
    // The system's output plays it instead.
  }
}

export function playMicrophoneRecording(): void {
  const result = settingsState.testResults.microphone;
  if (!result.recordingUrl || result.isPlayingBack) return;
  const audio = new Audio(result.recordingUrl);
  const volume = settingsState.audioSettings.speakerVolume;
  audio.volume = Number.isFinite(volume) ? Math.min(1, Math.max(0, volume / 100)) : 1;
  playback = audio;
  result.isPlayingBack = true;
  const done = () => {
    if (playback === audio) playback = null;
    settingsState.testResults.microphone.isPlayingBack = false;
  };
  audio.onended = done;
  audio.onerror = done;
  void useSelectedOutput(audio as HTMLAudioElement & { setSinkId?: (id: string) => Promise<void> })
    .then(() => audio.play())
    .catch(done);
}

const PAN: Record<Ear, number> = { left: -1, right: 1, both: 0 };

export async function startSpeakerTest(ear: Ear = 'left'): Promise<void> {
  if (settingsState.isTesting.speakers) return;
  settingsState.isTesting.speakers = true;
  const result = settingsState.testResults.speakers;
  result.testingEar = ear;
  try {
    const context = new AudioContext();
    speakerContext = context;
    await useSelectedOutput(context as AudioContext & { setSinkId?: (id: string) => Promise<void> });
    const oscillator = context.createOscillator();
    oscillator.type = 'sine';
    oscillator.frequency.setValueAtTime(SWEEP_FROM_HZ, context.currentTime);
    oscillator.frequency.exponentialRampToValueAtTime(SWEEP_TO_HZ, context.currentTime + SWEEP_SECONDS);
    const gain = context.createGain();
    gain.gain.value = speakerGain();
    const panner = context.createStereoPanner();
    panner.pan.value = PAN[ear];
    oscillator.connect(gain);
    gain.connect(panner);
    panner.connect(context.destination);
    const read = meter(context, panner);
    oscillator.start();
    let frame = 0;
    const sample = () => {
      gain.gain.value = speakerGain();
      result.level = read();
      frame = requestAnimationFrame(sample);
    };
    sample();
    clock.setTimeout(() => {
      cancelAnimationFrame(frame);
      oscillator.stop();
      context.close().catch(() => undefined);
      if (speakerContext === context) speakerContext = null;
      Object.assign(result, { level: 0, isWorking: true, lastTested: clock.now(), testingEar: null });
      result.heard[ear] = true;
      settingsState.isTesting.speakers = false;
    }, SPEAKER_TEST_MS);
  } catch (error) {
    speakerContext?.close().catch(() => undefined);
    speakerContext = null;
    Object.assign(result, { isWorking: false, testingEar: null });
    settingsState.isTesting.speakers = false;
    throw error;
  }
}

const CAMERA_SIZES: Record<string, [number, number]> = { '1080p': [1920, 1080], '720p': [1280, 720] };

export async function startCameraTest(): Promise<void> {
  if (settingsState.isTesting.camera) return;
  settingsState.isTesting.camera = true;
  const { preferredResolution, preferredFrameRate, facingMode } = settingsState.videoSettings;
  const [width, height] = CAMERA_SIZES[preferredResolution] ?? [640, 480];
  try {
    const stream = await navigator.mediaDevices.getUserMedia({
      video: {
        deviceId: exactDevice(settingsState.selectedVideoInput),
        width: { ideal: width },
        height: { ideal: height },
        frameRate: { ideal: preferredFrameRate },
        facingMode,
      },
    });
    const track = stream.getVideoTracks()[0];
    const actual = track?.getSettings() ?? {};
    settingsState.testResults.camera = {
      isWorking: true,
      lastTested: clock.now(),
      stream: ref(stream),
      resolution: `${actual.width ?? width}x${actual.height ?? height}`,
      frameRate: actual.frameRate ?? preferredFrameRate,
    };
  } catch (error) {
    Object.assign(settingsState.testResults.camera, { isWorking: false, stream: null });
    settingsState.isTesting.camera = false;
    throw error;
  }
}

export function stopCameraTest(): void {
  const camera = settingsState.testResults.camera;
  for (const track of camera.stream?.getTracks() ?? []) track.stop();
  camera.stream = null;
  settingsState.isTesting.camera = false;
}

/** Ends every test and drops the recording; the settings view calls it when it closes. */
export function endDeviceTests(): void {
  recordingGeneration += 1;
  stopMicrophoneTest();
  stopCameraTest();
  playback?.pause();
  playback = null;
  forgetRecording();
  settingsState.testResults.microphone = initialMicrophoneResult();
}
