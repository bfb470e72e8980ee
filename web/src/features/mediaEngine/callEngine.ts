// The media room engine, one per page, and the store module that drives it: prepare, connect,
// toggle, leave. cleanup() disposes the engine; the next initializeRoom builds it again.
import { Track } from 'livekit-client';
import { socketService as callSignalling } from '../../realtime/callSignalling';
import { describeError } from '../../lib/result';
import { connectionState, onRoomDisconnected, VoiceConnectionManager, VoiceReconnect } from '../calls';
import { AudioManager, storedVolumes } from './audio';
import { EngineLogger, EventBus, ResourceTracker } from './engineParts';
import { createRoom, type EngineRoom } from './libraryRoom';
import { roomFactory, SPEAKING_WHILE_MUTED_EVENT } from './lazyEngine';
import { MediaTrackManager } from './mediaTracks';
import { sampleNetwork, type NetworkMetrics, samplePerformance, worthSending } from './metrics';
import { MutedSpeechDetector } from './mutedSpeech';
import { ports } from './ports';
import { RoomEventBinder } from './roomEvents';
import { followServerFlags } from './serverFlags';
import { roomOptions } from './roomOptions';
import { SoundCues } from './soundCues';
import { engineContext, initialLivekitState, livekitState, setLivekit, type EngineContext } from './state';
import { isEffectivelyDeafened, isEffectivelyMuted } from './voiceMediaState';

const VOLUME_DELAY_MS = 1000;

export class CallEngine {
  readonly logger = new EngineLogger();
  readonly bus = new EventBus(this.logger);
  readonly resources = new ResourceTracker();
  readonly ctx: EngineContext = engineContext(this.bus, this.resources, this.logger);
  readonly events = new RoomEventBinder(this.ctx);
  readonly media = new MediaTrackManager(this.ctx);
  readonly audio = new AudioManager(this.ctx);
  readonly audioProcessing = new MutedSpeechDetector(this.ctx);
  readonly sound = new SoundCues(this.ctx);
  initialized = false;
  private lastNetwork: NetworkMetrics | null = null;
  private stopServerFlags: (() => void) | null = null;

  initialize(): void {
    if (this.initialized) {
      this.logger.info('Engine', 'Already initialized, skipping');
      return;
    }
    this.initialized = true;
    this.wireBus();
    this.logger.info('Engine', 'CallEngine initialized');
  }

  private wireBus(): void {
    const { bus } = this;
    bus.on('room:connected', () => {
      const room = livekitState.room;
      if (!room) return;
      const output = this.ctx.settings().selectedAudioOutput;
      if (output) void room.switchActiveDevice('audiooutput', output).catch(() => undefined);
      VoiceReconnect.markConnected();
      void this.media.ensureMicrophone(room);
    });
    bus.on('room:reconnecting', () => {
      VoiceConnectionManager.markReconnecting(connectionState.attemptId);
      VoiceReconnect.markReconnecting();
    });
    bus.on('connection:reconnected', () => {
      void this.media.reconcile();
      this.audio.reapply();
      VoiceConnectionManager.markReconnected(connectionState.attemptId);
      VoiceReconnect.markConnected();
    });
    bus.on('room:disconnected', (payload) => {
      this.audioProcessing.stop();
      const reason = (payload as { reason?: unknown } | undefined)?.reason;
      void onRoomDisconnected(connectionState.attemptId, reason === undefined ? undefined : String(reason));
    });
    bus.on('audio:speaking-while-muted', () => window.dispatchEvent(new CustomEvent(SPEAKING_WHILE_MUTED_EVENT)));
    bus.on('participant:joined', () => this.sound.play('join'));
    bus.on('participant:left', () => this.sound.play('leave'));
    bus.on('track:subscribed', (payload) => {
      const [track, publication, participant] = Object.values(payload as object) as Parameters<AudioManager['onTrackSubscribed']>;
      this.audio.onTrackSubscribed(track, publication, participant);
    });
    bus.on('media:mic-toggled', (payload) => {
      const muted = (payload as { muted: boolean }).muted;
      this.followMute(muted);
    });
    bus.on('media:deafen-toggled', () => this.followMute(isEffectivelyMuted()));
  }

  /** Muted-speech detection runs while muted and not deafened, when the setting allows it. */
  private followMute(muted: boolean): void {
    const settings = this.ctx.settings();
    const wanted = muted && !isEffectivelyDeafened() && settings.audioProcessingSettings.mutedSpeechDetection !== false;
    if (wanted && livekitState.room) void this.audioProcessing.start(settings.selectedAudioInput);
    else this.audioProcessing.stop();
  }

  prepare(room: EngineRoom): void {
    this.events.bind(room);
    this.stopServerFlags?.();
    this.stopServerFlags = followServerFlags(this.media, this.audio);
    void this.sound.preload();
    const settingsPort = ports().settings;
    void navigator.mediaDevices?.enumerateDevices().catch(() => undefined);
    if (navigator.mediaDevices) {
      this.resources.listen(navigator.mediaDevices, 'devicechange', () => {
        if (livekitState.room) void settingsPort.enumerateDevices(false).catch(() => undefined);
      });
    }
    this.resources.timeout(() => void settingsPort.applyVolumeSettings().catch(() => undefined), VOLUME_DELAY_MS);
  }

  async sendNetworkMetrics(): Promise<void> {
    const room = livekitState.room;
    if (!room) return;
    try {
      const sample = await sampleNetwork(room);
      if (!worthSending(this.lastNetwork, sample)) return;
      this.lastNetwork = sample;
      callSignalling.emit('updateNetworkMetrics', sample);
    } catch (error) {
      this.logger.debug('Metrics', 'Network sample failed', { message: describeError(error) });
    }
  }

  async sendPerformanceMetrics(): Promise<void> {
    try {
      callSignalling.emit('updatePerformanceMetrics', await samplePerformance());
    } catch {
      // a missed sample is replaced by the next
    }
  }

  dispose(): void {
    this.stopServerFlags?.();
    this.stopServerFlags = null;
    this.audioProcessing.stop();
    this.sound.dispose();
    this.events.dispose();
    this.bus.clear();
    this.resources.dispose();
    this.lastNetwork = null;
    this.initialized = false;
  }
}

let engine: CallEngine | null = null;

/** The page's engine, built on first use. */
export function callEngine(): CallEngine {
  engine ??= new CallEngine();
  return engine;
}

export function currentEngine(): CallEngine | null {
  return engine;
}

export async function initializeRoom(
  url: string,
  token: string,
  roomName: string,
  existingRoom: EngineRoom | null = null,
  connectOptions: Record<string, unknown> = {},
): Promise<EngineRoom> {
  const current = livekitState.room;
  if (current && current !== existingRoom) await disconnectFromRoom();
  const e = callEngine();
  e.initialize();
  const room = existingRoom ?? (roomFactory() ?? createRoom)(roomOptions(ports().settings.getState()));
  e.prepare(room);
  if (roomName && callSignalling.connected()) callSignalling.emit('joinRoom', { roomName });
  setLivekit({
    room,
    serverUrl: url,
    token,
    roomName,
    connectOptions,
    connectionState: 'disconnected',
    participantVolumes: storedVolumes(),
  });
  return room;
}

const isEdge = () => /Edge|Edg\//.test(navigator.userAgent);

export async function connectToRoom(): Promise<void> {
  const { room, serverUrl, token, connectOptions } = livekitState;
  if (!room || !serverUrl || !token) throw new Error('Room not initialized or missing credentials');
  setLivekit({ isConnecting: true, error: null, connectionState: 'connecting' });
  try {
    await room.connect(serverUrl, token, connectOptions);
  } catch (error) {
    const message = describeError(error);
    setLivekit({
      error:
        isEdge() && message.includes('Client initiated disconnect')
          ? 'Edge browser connection failed. Please allow camera/microphone permissions.'
          : message,
      isConnecting: false,
      connectionState: 'disconnected',
    });
    throw error;
  }
}

export async function disconnectFromRoom(): Promise<void> {
  const room = livekitState.room;
  engine?.audioProcessing.stop();
  setLivekit({ room: null, connectionState: 'disconnected', error: null });
  if (room) await room.disconnect().catch(() => undefined);
}

export async function releaseRoom(room: unknown): Promise<void> {
  if (livekitState.room === room) {
    await disconnectFromRoom();
    return;
  }
  await (room as EngineRoom).disconnect().catch(() => undefined);
}

export async function cleanup(): Promise<void> {
  if (livekitState.connectionState === 'disconnected' && !livekitState.room) {
    if (engine?.initialized) engine.dispose();
    return;
  }
  const room = livekitState.room;
  setLivekit({ connectionState: 'disconnected' });
  engine?.dispose();
  if (room) await room.disconnect().catch(() => undefined);
  setLivekit({ room: null, error: null });
}

/** Back to the first state (a change of user). */
export async function resetMediaEngine(): Promise<void> {
  await cleanup();
  Object.assign(livekitState, initialLivekitState());
}

export const toggleMicrophone = () => callEngine().media.toggleMic();
export const toggleCamera = () => callEngine().media.toggleCamera();
export const toggleScreenShare = () => callEngine().media.toggleScreenShare();
export const toggleLocalDeafen = () => (engine ? engine.audio.toggleDeafen() : Promise.resolve(false));
export const applySelectedDevicesToActiveCall = (switchInputs = false) =>
  callEngine().media.applySelectedDevices(switchInputs);
export const applyLocalDeafenToRoom = (deafened: boolean) => engine?.audio.applyDeafenToRoom(deafened);
export const applyEffectiveMute = () => (engine ? engine.media.applyEffectiveMute() : Promise.resolve());
export const restartMicrophone = () => callEngine().media.restartCapture('microphone');
export const restartScreenShare = () => callEngine().media.restartCapture('screen');
export const setParticipantVolume = (identity: string, volume: number) => callEngine().audio.setVolume(identity, volume);
/** The published microphone's capture track and its sender, for the gain pipeline. */
export function liveMicrophone(): { track: MediaStreamTrack; replaceTrack(track: MediaStreamTrack): Promise<void> } | null {
  const track = livekitState.room?.localParticipant.getTrackPublication(Track.Source.Microphone)?.track;
  const sender = track?.sender;
  if (!track || !sender || track.mediaStreamTrack.readyState !== 'live') return null;
  return { track: track.mediaStreamTrack, replaceTrack: (next) => sender.replaceTrack(next) };
}

export const sendNetworkMetrics = () => callEngine().sendNetworkMetrics();
export const sendPerformanceMetrics = () => callEngine().sendPerformanceMetrics();
