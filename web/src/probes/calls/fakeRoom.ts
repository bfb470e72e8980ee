// A media room for tests where no media server runs. Its enums, publications and local tracks are
// the media library's own, and its publisher is a real peer connection looped back in the page, so
// its statistics (round trip, bytes sent) are genuine. Its connect presents the token to the local
// platform server, which checks the signature, the room name and the identity.
import { ParticipantPermission, TrackInfo, TrackSource, TrackType } from '@livekit/protocol';
import {
  ConnectionState,
  createLocalAudioTrack,
  createLocalScreenTracks,
  createLocalVideoTrack,
  DisconnectReason,
  LocalTrackPublication,
  RoomEvent,
  Track,
  type LocalTrack,
  type RoomEventCallbacks,
} from 'livekit-client';
import type { EngineLocalParticipant, EngineRemoteParticipant, EngineRoom } from '../../features/mediaEngine';

export interface VerifiedJoin {
  identity: string;
  name: string;
  room: string;
  canPublishSources: string[];
}

/** Presents (endpoint, token, room, identity) to the platform server; answers what it verified. */
export type JoinVerifier = (url: string, token: string) => Promise<VerifiedJoin>;

type Listener = (...args: unknown[]) => void;

const SOURCES: Record<string, TrackSource> = {
  microphone: TrackSource.MICROPHONE,
  camera: TrackSource.CAMERA,
  screen_share: TrackSource.SCREEN_SHARE,
  screen_share_audio: TrackSource.SCREEN_SHARE_AUDIO,
};

/** Two peer connections of the page joined to each other. */
class Loopback {
  readonly publisher = new RTCPeerConnection();
  private readonly subscriber = new RTCPeerConnection();

  constructor() {
    this.publisher.onicecandidate = (e) => e.candidate && void this.subscriber.addIceCandidate(e.candidate).catch(() => undefined);
    this.subscriber.onicecandidate = (e) => e.candidate && void this.publisher.addIceCandidate(e.candidate).catch(() => undefined);
    this.publisher.createDataChannel('fake-room');
  }

  async negotiate(): Promise<void> {
    await this.publisher.setLocalDescription(await this.publisher.createOffer());
    await this.subscriber.setRemoteDescription(this.publisher.localDescription as RTCSessionDescriptionInit);
    await this.subscriber.setLocalDescription(await this.subscriber.createAnswer());
    await this.publisher.setRemoteDescription(this.subscriber.localDescription as RTCSessionDescriptionInit);
  }

  async add(track: MediaStreamTrack): Promise<void> {
    this.publisher.addTrack(track, new MediaStream([track]));
    await this.negotiate();
  }

  getStats(): Promise<RTCStatsReport> {
    return this.publisher.getStats();
  }

  close(): void {
    this.publisher.close();
    this.subscriber.close();
  }
}

let nextSid = 1;

class FakeLocalParticipant implements EngineLocalParticipant {
  identity = '';
  name: string | undefined = undefined;
  metadata: string | undefined = undefined;
  permissions: ParticipantPermission | undefined = undefined;
  readonly audioTrackPublications = new Map<string, LocalTrackPublication>();
  private readonly publications = new Map<Track.Source, LocalTrackPublication>();

  constructor(private readonly room: FakeRoom) {}

  get isMicrophoneEnabled(): boolean {
    return this.enabled(Track.Source.Microphone);
  }
  get isCameraEnabled(): boolean {
    return this.enabled(Track.Source.Camera);
  }
  get isScreenShareEnabled(): boolean {
    return this.enabled(Track.Source.ScreenShare);
  }

  private enabled(source: Track.Source): boolean {
    const publication = this.publications.get(source);
    return publication !== undefined && !publication.isMuted;
  }

  getTrackPublication(source: Track.Source): LocalTrackPublication | undefined {
    return this.publications.get(source);
  }

  async setMetadata(metadata: string): Promise<void> {
    this.metadata = metadata;
  }

  private allowed(source: TrackSource): void {
    const sources = this.permissions?.canPublishSources ?? [];
    if (sources.length > 0 && !sources.includes(source)) throw new Error('insufficient permissions to publish');
  }

  private async publish(source: Track.Source, track: LocalTrack): Promise<LocalTrackPublication> {
    const kind = track.kind;
    const info = new TrackInfo({
      sid: `TR_fake${nextSid++}`,
      name: source,
      type: kind === Track.Kind.Audio ? TrackType.AUDIO : TrackType.VIDEO,
      source: SOURCES[source] ?? TrackSource.UNKNOWN,
    });
    const publication = new LocalTrackPublication(kind, info, track);
    this.publications.set(source, publication);
    if (kind === Track.Kind.Audio) this.audioTrackPublications.set(info.sid, publication);
    publication.on('muted', () => this.room.fire(RoomEvent.TrackMuted, publication, this));
    publication.on('unmuted', () => this.room.fire(RoomEvent.TrackUnmuted, publication, this));
    await this.room.loopback?.add(track.mediaStreamTrack);
    this.room.fire(RoomEvent.LocalTrackPublished, publication, this);
    return publication;
  }

  private unpublish(source: Track.Source): void {
    const publication = this.publications.get(source);
    if (!publication) return;
    this.publications.delete(source);
    this.audioTrackPublications.delete(publication.trackSid);
    publication.track?.stop();
    this.room.fire(RoomEvent.LocalTrackUnpublished, publication, this);
  }

  /** Mutes or unmutes the source's publication; the first enable publishes a track of create(). */
  private async toggle(source: Track.Source, grant: TrackSource, enabled: boolean, create: () => Promise<LocalTrack>) {
    const current = this.publications.get(source);
    if (!enabled) {
      await current?.mute();
      return current;
    }
    this.allowed(grant);
    if (current) {
      await current.unmute();
      return current;
    }
    return this.publish(source, await create());
  }

  setMicrophoneEnabled(enabled: boolean, options?: Parameters<typeof createLocalAudioTrack>[0]) {
    return this.toggle(Track.Source.Microphone, TrackSource.MICROPHONE, enabled, () => createLocalAudioTrack(options));
  }

  setCameraEnabled(enabled: boolean, options?: Parameters<typeof createLocalVideoTrack>[0]) {
    return this.toggle(Track.Source.Camera, TrackSource.CAMERA, enabled, () => createLocalVideoTrack(options));
  }

  async setScreenShareEnabled(enabled: boolean, options?: Parameters<typeof createLocalScreenTracks>[0]) {
    if (!enabled) {
      this.unpublish(Track.Source.ScreenShare);
      this.unpublish(Track.Source.ScreenShareAudio);
      return undefined;
    }
    this.allowed(TrackSource.SCREEN_SHARE);
    let screen: LocalTrackPublication | undefined;
    for (const track of await createLocalScreenTracks(options)) {
      const source = track.kind === Track.Kind.Video ? Track.Source.ScreenShare : Track.Source.ScreenShareAudio;
      const publication = await this.publish(source, track);
      if (source === Track.Source.ScreenShare) screen = publication;
    }
    return screen;
  }

  stopAll(): void {
    for (const publication of this.publications.values()) publication.track?.stop();
    this.publications.clear();
    this.audioTrackPublications.clear();
  }
}

/** A remote participant the test adds; it publishes nothing. */
export class FakeRemoteParticipant implements EngineRemoteParticipant {
  volume = 1;
  readonly audioTrackPublications = new Map<string, never>();

  constructor(
    readonly identity: string,
    readonly name: string | undefined,
  ) {}

  setVolume(volume: number): void {
    this.volume = volume;
  }
}

export class FakeRoom implements EngineRoom {
  state: ConnectionState = ConnectionState.Disconnected;
  name = '';
  readonly localParticipant: FakeLocalParticipant = new FakeLocalParticipant(this);
  readonly remoteParticipants = new Map<string, FakeRemoteParticipant>();
  engine: { pcManager?: { publisher: Loopback } } = {};
  loopback: Loopback | null = null;
  readonly connects: { url: string; token: string }[] = [];
  disconnects = 0;
  verified: VerifiedJoin | null = null;
  /** A message here makes the next connect fail with it. */
  failWith: string | null = null;
  private readonly listeners = new Map<string, Set<Listener>>();

  constructor(private readonly verify: JoinVerifier) {}

  on<E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): this {
    let set = this.listeners.get(event);
    if (!set) {
      set = new Set();
      this.listeners.set(event, set);
    }
    set.add(listener as Listener);
    return this;
  }

  off<E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): this {
    this.listeners.get(event)?.delete(listener as Listener);
    return this;
  }

  /** Raises a room event with the arguments the library would pass. */
  fire(event: RoomEvent, ...args: unknown[]): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(...args);
  }

  private moveTo(state: ConnectionState): void {
    this.state = state;
    this.fire(RoomEvent.ConnectionStateChanged, state);
  }

  async connect(url: string, token: string): Promise<void> {
    this.connects.push({ url, token });
    this.moveTo(ConnectionState.Connecting);
    try {
      if (this.failWith) throw new Error(this.failWith);
      const verified = await this.verify(url, token);
      this.verified = verified;
      this.name = verified.room;
      const local = this.localParticipant;
      local.identity = verified.identity;
      local.name = verified.name;
      const sources = verified.canPublishSources.map((name) => SOURCES[name] ?? TrackSource.UNKNOWN);
      local.permissions = new ParticipantPermission({ canSubscribe: true, canPublish: sources.length > 0, canPublishSources: sources });
      this.loopback = new Loopback();
      this.engine = { pcManager: { publisher: this.loopback } };
      await this.loopback.negotiate();
    } catch (error) {
      this.moveTo(ConnectionState.Disconnected);
      throw error;
    }
    this.moveTo(ConnectionState.Connected);
    this.fire(RoomEvent.Connected);
  }

  async disconnect(): Promise<void> {
    this.disconnects += 1;
    if (this.state === ConnectionState.Disconnected) return;
    this.localParticipant.stopAll();
    this.loopback?.close();
    this.loopback = null;
    this.engine = {};
    this.moveTo(ConnectionState.Disconnected);
    this.fire(RoomEvent.Disconnected, DisconnectReason.CLIENT_INITIATED);
  }

  async switchActiveDevice(): Promise<boolean> {
    return true;
  }

  addRemote(identity: string, name?: string): FakeRemoteParticipant {
    const participant = new FakeRemoteParticipant(identity, name);
    this.remoteParticipants.set(identity, participant);
    this.fire(RoomEvent.ParticipantConnected, participant);
    return participant;
  }

  removeRemote(identity: string): void {
    const participant = this.remoteParticipants.get(identity);
    if (!participant) return;
    this.remoteParticipants.delete(identity);
    this.fire(RoomEvent.ParticipantDisconnected, participant);
  }

  /** The library's active-speaker change, loudest first. */
  setSpeakers(identities: readonly string[]): void {
    const all = [this.localParticipant, ...this.remoteParticipants.values()];
    this.fire(RoomEvent.ActiveSpeakersChanged, identities.flatMap((id) => all.filter((p) => p.identity === id)));
  }
}
