// The microphone, camera and screen share of the local participant.
import { TrackSource } from '@livekit/protocol';
import { Track } from 'livekit-client';
import { describeError } from '../../lib/result';
import type { EngineRoom } from './libraryRoom';
import { ports } from './ports';
import {
  audioConstraints,
  cameraPublishOptions,
  PLAIN_AUDIO,
  screenShareSetup,
  videoConstraints,
} from './roomOptions';
import type { EngineContext } from './state';
import { isEffectivelyDeafened, isEffectivelyMuted, setSelfStream, setSelfVideo, voiceFlags, voiceMediaState } from './voiceMediaState';

const LAST_DEVICES_KEY = 'vornel-last-devices';
const ENSURE_WAITS_MS = [50, 100, 200];
const SWITCH_PAUSE_MS = 200;
export const PERMISSION_ERROR = 'Insufficient permissions to publish microphone';
export const ALL_FAILED = 'All audio devices failed';

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function lastDevices(): { audio?: string; video?: string } {
  try {
    const raw: unknown = JSON.parse(localStorage.getItem(LAST_DEVICES_KEY) ?? 'null');
    return typeof raw === 'object' && raw !== null ? (raw as { audio?: string; video?: string }) : {};
  } catch {
    return {};
  }
}

function rememberAudioDevice(id: string): void {
  try {
    localStorage.setItem(LAST_DEVICES_KEY, JSON.stringify({ ...lastDevices(), audio: id }));
  } catch {
    // the choice is remembered for this page only
  }
}

/** Candidate inputs in order, each once, only ids the list holds. */
export function microphoneCandidates(listed: readonly string[], selected: string | null, last: string | undefined): string[] {
  const order = [selected, last, 'default', ...listed];
  const out: string[] = [];
  for (const id of order) if (id && listed.includes(id) && !out.includes(id)) out.push(id);
  return out;
}

const mentionsPermission = (message: string) => /permissions?/i.test(message);

export function reportFlags(): void {
  try {
    ports().reportVoiceState(voiceFlags());
  } catch {
    // the report is best effort; the next change reports again
  }
}

export class MediaTrackManager {
  constructor(private readonly ctx: EngineContext) {}

  private room(): EngineRoom | null {
    return this.ctx.get().room;
  }

  /** Enables the microphone, trying the inputs in turn. */
  async enableMicrophoneWithFallback(room: EngineRoom): Promise<void> {
    const settingsPort = ports().settings;
    if (settingsPort.getState().audioInputDevices.length === 0) {
      try {
        await settingsPort.enumerateDevices(false);
      } catch (error) {
        this.ctx.logger.warn('Media', 'Device enumeration failed', { error });
      }
    }
    const settings = settingsPort.getState();
    const listed = settings.audioInputDevices.map((device) => device.deviceId);
    const candidates = microphoneCandidates(listed, settings.selectedAudioInput, lastDevices().audio);
    const local = room.localParticipant;
    if (candidates.length === 0) {
      await local.setMicrophoneEnabled(true, audioConstraints(settings));
      return;
    }
    for (const id of candidates) {
      try {
        await local.setMicrophoneEnabled(true, audioConstraints(settings, id));
        rememberAudioDevice(id);
        this.ctx.bus.emit('device:working', { kind: 'audioinput', deviceId: id });
        return;
      } catch (error) {
        const message = describeError(error);
        if (mentionsPermission(message)) throw new Error(PERMISSION_ERROR);
        this.ctx.logger.warn('Media', 'Device fallback', { deviceId: id, message });
      }
    }
    try {
      await local.setMicrophoneEnabled(true, PLAIN_AUDIO);
    } catch {
      throw new Error(ALL_FAILED);
    }
  }

  /** On connect: publish the microphone once the room's grants allow it, muted if the user is. */
  async ensureMicrophone(room: EngineRoom): Promise<void> {
    const startMuted = isEffectivelyMuted() || isEffectivelyDeafened();
    for (const ms of ENSURE_WAITS_MS) {
      await wait(ms);
      if (room.state !== 'connected') return;
      const sources = room.localParticipant.permissions?.canPublishSources ?? [];
      if (sources.length === 0) continue;
      if (!sources.includes(TrackSource.MICROPHONE)) {
        this.ctx.set({ isMuted: true });
        return;
      }
      break;
    }
    try {
      await this.enableMicrophoneWithFallback(room);
      const publication = room.localParticipant.getTrackPublication(Track.Source.Microphone);
      if (startMuted) {
        await publication?.mute();
        this.ctx.set({ isMuted: true });
      } else {
        if (publication?.isMuted) await publication.unmute();
        this.ctx.set({ isMuted: false });
      }
    } catch (error) {
      this.ctx.logger.warn('Media', 'Microphone publish failed', { message: describeError(error) });
      this.ctx.set({ isMuted: true });
    }
  }

  private async muteLocalAudio(muted: boolean): Promise<void> {
    const room = this.room();
    if (!room) return;
    for (const publication of room.localParticipant.audioTrackPublications.values()) {
      try {
        if (muted) await publication.mute();
        else await publication.unmute();
      } catch (error) {
        this.ctx.logger.warn('Media', muted ? 'Failed to mute track' : 'Failed to unmute track', { error });
      }
    }
  }

  /** Every local audio track to the effective mute: a moderator's mute always wins. */
  async applyEffectiveMute(): Promise<void> {
    const muted = isEffectivelyMuted() || isEffectivelyDeafened();
    await this.muteLocalAudio(muted);
    this.ctx.set({ isMuted: muted || !this.room()?.localParticipant.isMicrophoneEnabled });
  }

  /** The user's mute toggle (button and shortcut); answers false when unmuting is refused. */
  async toggleMic(): Promise<boolean> {
    const room = this.room();
    if (!room) {
      this.ctx.logger.warn('Media', 'toggleMic without a room');
      return false;
    }
    const s = voiceMediaState;
    const muted = !s.selfMute;
    if (!muted && (s.serverMuted || s.permissionMuted)) {
      this.ctx.logger.info('Media', 'Unmute refused while muted by the server or without SPEAK');
      return false;
    }
    s.selfMute = muted;
    s.hasUserSetMute = true;
    this.ctx.set({ isMuted: muted, error: null });
    this.ctx.bus.emit('media:mic-toggled', { muted, source: 'user' });
    await this.muteLocalAudio(muted);
    if (!muted && !room.localParticipant.getTrackPublication(Track.Source.Microphone)) {
      try {
        await this.enableMicrophoneWithFallback(room);
        await ports().settings.applyMicrophoneVolume();
      } catch (error) {
        this.ctx.logger.warn('Media', 'Mic republish failed (server may still be restoring permissions)', { error });
      }
    } else {
      await ports().settings.applyMicrophoneVolume().catch(() => undefined);
    }
    reportFlags();
    return true;
  }

  async toggleCamera(): Promise<void> {
    const room = this.room();
    if (!room) return;
    const on = !voiceMediaState.selfVideo;
    if (on && !allowed(() => ports().canUseCameraInCurrentChannel())) {
      this.ctx.logger.warn('Media', 'Camera blocked — no USE_CAMERA permission');
      return;
    }
    const controller = this.ctx.resources.controller();
    setSelfVideo(on);
    try {
      const settings = this.ctx.settings();
      if (on) await room.localParticipant.setCameraEnabled(true, videoConstraints(settings), cameraPublishOptions(settings));
      else await room.localParticipant.setCameraEnabled(false);
      if (controller.signal.aborted) return;
      this.ctx.set({ isCameraEnabled: on });
      reportFlags();
    } catch (error) {
      if (controller.signal.aborted || (error instanceof DOMException && error.name === 'AbortError')) return;
      setSelfVideo(!on);
      this.ctx.set({ error: `Camera error: ${describeError(error)}` });
    } finally {
      this.ctx.resources.done(controller);
    }
  }

  async toggleScreenShare(): Promise<void> {
    const room = this.room();
    if (!room) return;
    const on = !room.localParticipant.isScreenShareEnabled;
    if (on && !allowed(() => ports().canScreenShareInCurrentChannel())) {
      this.ctx.logger.warn('Media', 'Screen share blocked — no SCREEN_SHARE permission');
      return;
    }
    try {
      const setup = screenShareSetup(this.ctx.settings());
      if (on) await room.localParticipant.setScreenShareEnabled(true, setup.capture, setup.publish);
      else await room.localParticipant.setScreenShareEnabled(false);
      setSelfStream(on);
      this.ctx.set({ isScreenSharing: on });
      reportFlags();
    } catch (error) {
      this.ctx.set({ error: `Screen share error: ${describeError(error)}` });
    }
  }

  /**
   * Restarts the capture of the microphone or the screen share with the current settings. The
   * voice flags stay as they are, so others see no mute in between.
   */
  async restartCapture(kind: 'microphone' | 'screen'): Promise<void> {
    const room = this.room();
    if (!room) return;
    const settings = this.ctx.settings();
    const source = kind === 'microphone' ? Track.Source.Microphone : Track.Source.ScreenShare;
    const track = room.localParticipant.getTrackPublication(source)?.track;
    if (!track) return;
    try {
      if (kind === 'microphone') await track.restartTrack(audioConstraints(settings));
      else await track.restartTrack(screenShareSetup(settings).capture.resolution);
    } catch (error) {
      this.ctx.logger.warn('Media', 'Capture restart failed', { kind, message: describeError(error) });
    }
  }

  async applySelectedDevices(switchInputs: boolean): Promise<void> {
    const room = this.room();
    if (!room) return;
    const settings = this.ctx.settings();
    const local = room.localParticipant;
    const micOn = !isEffectivelyMuted();
    const cameraOn = voiceMediaState.selfVideo;
    try {
      if (switchInputs && settings.selectedAudioInput && micOn) {
        await local.setMicrophoneEnabled(false);
        await wait(SWITCH_PAUSE_MS);
        await local.setMicrophoneEnabled(true, audioConstraints(settings));
      }
      if (switchInputs && cameraOn) {
        await local.setCameraEnabled(false);
        await wait(SWITCH_PAUSE_MS);
        await local.setCameraEnabled(true, videoConstraints(settings), cameraPublishOptions(settings));
      }
      await setOutput(settings.selectedAudioOutput);
    } catch (error) {
      try {
        if (micOn) await local.setMicrophoneEnabled(true, PLAIN_AUDIO);
        if (cameraOn) await local.setCameraEnabled(true);
      } catch {
        this.ctx.set({ error: `Device switch failed: ${describeError(error)}` });
      }
    }
  }

  async reconcile(): Promise<void> {
    const room = this.room();
    if (!room) return;
    const state = this.ctx.get();
    try {
      if (!voiceMediaState.serverMuted) await room.localParticipant.setMicrophoneEnabled(!state.isMuted);
      await room.localParticipant.setCameraEnabled(state.isCameraEnabled);
    } catch (error) {
      this.ctx.logger.warn('Media', 'Reconcile failed', { message: describeError(error) });
    }
    reportFlags();
    this.ctx.logger.info('Media', 'State reconciled after reconnect');
  }
}

function allowed(check: () => boolean): boolean {
  try {
    return check();
  } catch {
    return true;
  }
}

/** The output device of every audio and video element of the page. */
async function setOutput(deviceId: string | null): Promise<void> {
  if (!deviceId) return;
  for (const element of document.querySelectorAll<HTMLMediaElement>('audio, video')) {
    const sink = element as HTMLMediaElement & { setSinkId?: (id: string) => Promise<void> };
    if (sink.setSinkId) await sink.setSinkId(deviceId).catch(() => undefined);
  }
}
