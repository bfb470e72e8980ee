// Binds the room's events to the store and the bus. Each binding has a generation; a handler of an
// older one does nothing, so a late event of a replaced room never reaches the store.
import { RoomEvent, Track, VideoQuality, type RoomEventCallbacks } from 'livekit-client';
import { OVERLAY_EVENTS } from '../../lib/records/overlay';
import { emitOverlayEvent } from '../calls';
import type { EngineRoom } from './libraryRoom';
import { emitOverlayParticipants, OverlaySync } from './overlaySync';
import type { EngineContext } from './state';
import { setSelfStream, setSelfVideo } from './voiceMediaState';

type Unbind = () => void;

export class RoomEventBinder {
  private generation = 0;
  private unbind: Unbind[] = [];
  readonly overlay: OverlaySync;

  constructor(private readonly ctx: EngineContext) {
    this.overlay = new OverlaySync(ctx);
  }

  bind(room: EngineRoom): void {
    this.unbindAll();
    this.generation += 1;
    const generation = this.generation;
    const on = <E extends keyof RoomEventCallbacks>(event: E, handler: RoomEventCallbacks[E]) => {
      const guarded = ((...args: unknown[]) => {
        if (generation !== this.generation) {
          this.ctx.logger.debug('Events', 'Stale handler skipped', { event });
          return;
        }
        (handler as (...a: unknown[]) => void)(...args);
      }) as RoomEventCallbacks[E];
      room.on(event, guarded);
      this.unbind.push(() => room.off(event, guarded));
    };
    this.handlers(room, on);
  }

  private handlers(
    room: EngineRoom,
    on: <E extends keyof RoomEventCallbacks>(event: E, handler: RoomEventCallbacks[E]) => void,
  ): void {
    const { ctx } = this;
    const participantsChanged = () => ctx.set({ participantsVersion: ctx.get().participantsVersion + 1 });
    on(RoomEvent.Connected, () => {
      ctx.set({ connectionState: 'connected', isConnecting: false, error: null, room });
      ctx.bus.emit('room:connected');
      void emitOverlayParticipants(ctx, room);
      this.overlay.start(room);
    });
    on(RoomEvent.Disconnected, (reason) => {
      this.overlay.stop();
      ctx.set({ connectionState: 'disconnected', isConnecting: false });
      ctx.bus.emit('room:disconnected', { reason });
    });
    on(RoomEvent.Reconnecting, () => ctx.bus.emit('room:reconnecting'));
    on(RoomEvent.Reconnected, () => ctx.bus.emit('connection:reconnected'));
    on(RoomEvent.ConnectionStateChanged, (state) => ctx.set({ connectionState: state }));
    on(RoomEvent.ParticipantConnected, (participant) => {
      participantsChanged();
      ctx.bus.emit('participant:joined', { identity: participant.identity, name: participant.name });
      void emitOverlayParticipants(ctx, room);
    });
    on(RoomEvent.ParticipantDisconnected, (participant) => {
      participantsChanged();
      ctx.bus.emit('participant:left', { identity: participant.identity, name: participant.name });
      void emitOverlayParticipants(ctx, room);
    });
    on(RoomEvent.ActiveSpeakersChanged, (speakers) => {
      const identities = speakers.map((speaker) => speaker.identity);
      const dominantSpeaker = identities[0] ?? null;
      ctx.set({ activeSpeakers: identities, dominantSpeaker });
      void emitOverlayEvent(OVERLAY_EVENTS.speakerState, {
        activeSpeakers: identities,
        activeSpeakerNames: speakers.flatMap((speaker) => (speaker.name ? [speaker.name] : [])),
        dominantSpeaker,
      });
    });
    on(RoomEvent.TrackSubscribed, (track, publication, participant) => {
      if (track.kind === Track.Kind.Video) {
        publication.setVideoQuality(publication.source === Track.Source.ScreenShare ? VideoQuality.HIGH : VideoQuality.MEDIUM);
      }
      ctx.bus.emit('track:subscribed', { track, publication, participant });
    });
    on(RoomEvent.TrackUnsubscribed, (track, publication, participant) => {
      ctx.bus.emit('track:unsubscribed', { track, publication, participant });
    });
    const localMute = (muted: boolean) => (publication: { source: Track.Source }, participant: { identity: string }) => {
      if (participant.identity !== room.localParticipant.identity) return;
      const identity = participant.identity;
      switch (publication.source) {
        case Track.Source.Microphone:
          ctx.set({ isMuted: muted });
          ctx.bus.emit('media:mic-toggled', { muted, source: 'livekit' });
          void emitOverlayEvent(OVERLAY_EVENTS.mediaState, { identity, isMuted: muted });
          break;
        case Track.Source.Camera:
          ctx.set({ isCameraEnabled: !muted });
          setSelfVideo(!muted);
          void emitOverlayEvent(OVERLAY_EVENTS.mediaState, { identity, isCameraOn: !muted });
          break;
        case Track.Source.ScreenShare:
          ctx.set({ isScreenSharing: !muted });
          setSelfStream(!muted);
          void emitOverlayEvent(OVERLAY_EVENTS.mediaState, { identity, isScreenSharing: !muted });
          break;
        default:
          break;
      }
    };
    on(RoomEvent.TrackMuted, localMute(true));
    on(RoomEvent.TrackUnmuted, localMute(false));
    on(RoomEvent.LocalTrackPublished, (publication) => {
      if (publication.source === Track.Source.Camera && !publication.isMuted) ctx.set({ isCameraEnabled: true });
      if (publication.source === Track.Source.ScreenShare) ctx.set({ isScreenSharing: true });
    });
    on(RoomEvent.LocalTrackUnpublished, (publication) => {
      if (publication.source === Track.Source.ScreenShare) ctx.set({ isScreenSharing: false });
    });
  }

  unbindAll(): void {
    for (const off of this.unbind) off();
    this.unbind = [];
    this.overlay.stop();
  }

  /** Makes every handler bound so far stale. */
  dispose(): void {
    this.unbindAll();
    this.generation += 1;
  }
}
