// Deafen and the volume of each remote participant.
import { Track, type RemoteTrack, type RemoteTrackPublication } from 'livekit-client';
import type { EngineRemoteParticipant, EngineRemotePublication, EngineRoom } from './libraryRoom';
import { reportFlags } from './mediaTracks';
import type { EngineContext } from './state';
import { isEffectivelyDeafened, toggleSelfDeaf, voiceMediaState } from './voiceMediaState';

const VOLUMES_KEY = 'vornel-participant-volumes';

export const clampVolume = (volume: number) => Math.min(100, Math.max(0, Number.isFinite(volume) ? volume : 100));

export function storedVolumes(): Record<string, number> {
  try {
    const raw: unknown = JSON.parse(localStorage.getItem(VOLUMES_KEY) ?? 'null');
    if (typeof raw !== 'object' || raw === null) return {};
    return Object.fromEntries(
      Object.entries(raw as Record<string, unknown>).flatMap(([id, v]) => (typeof v === 'number' ? [[id, clampVolume(v)]] : [])),
    );
  } catch {
    return {};
  }
}

function audioPublications(participant: EngineRemoteParticipant): EngineRemotePublication[] {
  return [...participant.audioTrackPublications.values()];
}

export class AudioManager {
  constructor(private readonly ctx: EngineContext) {}

  private room(): EngineRoom | null {
    return this.ctx.get().room;
  }

  getVolume(identity: string): number {
    return this.ctx.get().participantVolumes[identity] ?? 100;
  }

  setVolume(identity: string, volume: number): void {
    const v = clampVolume(volume);
    const volumes = { ...this.ctx.get().participantVolumes, [identity]: v };
    this.ctx.set({ participantVolumes: volumes });
    try {
      localStorage.setItem(VOLUMES_KEY, JSON.stringify(volumes));
    } catch {
      // kept for this page
    }
    const room = this.room();
    const participant = room?.remoteParticipants.get(identity) ??
      [...(room?.remoteParticipants.values() ?? [])].find((p) => p.identity === identity);
    participant?.setVolume(v / 100);
  }

  /** Deafened: every remote audio off and unsubscribed; else back on at each stored volume. */
  applyDeafenToRoom(deafened: boolean): void {
    const room = this.room();
    if (!room) return;
    for (const participant of room.remoteParticipants.values()) {
      for (const publication of audioPublications(participant)) {
        if (deafened) {
          publication.setEnabled(false);
          publication.setSubscribed(false);
        } else {
          publication.setSubscribed(true);
          publication.setEnabled(true);
        }
      }
      if (!deafened) participant.setVolume(this.getVolume(participant.identity) / 100);
    }
  }

  /** A newly subscribed track: off while deafened, else at the participant's volume. */
  onTrackSubscribed(track: RemoteTrack, publication: RemoteTrackPublication, participant: EngineRemoteParticipant): void {
    if (track.kind !== Track.Kind.Audio) return;
    if (isEffectivelyDeafened()) {
      publication.setEnabled(false);
      publication.setSubscribed(false);
      return;
    }
    participant.setVolume(this.getVolume(participant.identity) / 100);
  }

  reapply(): void {
    this.applyDeafenToRoom(isEffectivelyDeafened());
  }

  async toggleDeafen(): Promise<boolean> {
    toggleSelfDeaf();
    const deafened = isEffectivelyDeafened();
    this.applyDeafenToRoom(deafened);
    const room = this.room();
    if (room) {
      const local = room.localParticipant;
      if (deafened) {
        for (const publication of local.audioTrackPublications.values()) await publication.mute().catch(() => undefined);
      } else if (!voiceMediaState.selfMute && !voiceMediaState.serverMuted && !voiceMediaState.permissionMuted) {
        await local.getTrackPublication(Track.Source.Microphone)?.unmute().catch(() => undefined);
      }
      this.ctx.set({ isMuted: deafened || voiceMediaState.selfMute || voiceMediaState.serverMuted || voiceMediaState.permissionMuted });
      await this.mergeMetadata(room, { selfDeaf: voiceMediaState.selfDeaf });
    }
    this.ctx.bus.emit('media:deafen-toggled', { deafened });
    reportFlags();
    this.ctx.logger.info('Audio', deafened ? 'Deafened' : 'Undeafened');
    return true;
  }

  private async mergeMetadata(room: EngineRoom, fields: Record<string, unknown>): Promise<void> {
    let current: Record<string, unknown> = {};
    try {
      const parsed: unknown = JSON.parse(room.localParticipant.metadata || '{}');
      if (typeof parsed === 'object' && parsed !== null) current = parsed as Record<string, unknown>;
    } catch {
      // metadata that is not JSON is replaced
    }
    try {
      await room.localParticipant.setMetadata(JSON.stringify({ ...current, ...fields }));
    } catch (error) {
      this.ctx.logger.debug('Audio', 'Metadata update failed', { error });
    }
  }
}
