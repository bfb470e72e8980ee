// The one module that touches the media library's Room and the statistics of its publisher
// connection. Everything else in the engine sees only EngineRoom, the part of Room it uses, so a
// change of the library shows here (and in the test room) as a type error.
import { Room, type RoomEventCallbacks, type RoomOptions } from 'livekit-client';

type LocalOf = Room['localParticipant'];
type RemoteOf = Room['remoteParticipants'] extends Map<string, infer P> ? P : never;
type RemotePublicationOf = RemoteOf['audioTrackPublications'] extends Map<string, infer P> ? P : never;

export type EngineRemotePublication = Pick<RemotePublicationOf, 'setEnabled' | 'setSubscribed' | 'kind' | 'source' | 'isMuted' | 'track'>;

export interface EngineRemoteParticipant extends Pick<RemoteOf, 'identity' | 'name' | 'setVolume'> {
  readonly audioTrackPublications: ReadonlyMap<string, EngineRemotePublication>;
}

export type EngineLocalParticipant = Pick<
  LocalOf,
  | 'identity'
  | 'name'
  | 'permissions'
  | 'metadata'
  | 'setMicrophoneEnabled'
  | 'setCameraEnabled'
  | 'setScreenShareEnabled'
  | 'setMetadata'
  | 'getTrackPublication'
  | 'audioTrackPublications'
  | 'isMicrophoneEnabled'
  | 'isCameraEnabled'
  | 'isScreenShareEnabled'
>;

/** What the engine reads of the publisher connection: its statistics. */
export interface PublisherStatsSource {
  readonly pcManager?: { readonly publisher: { getStats(): Promise<RTCStatsReport> } };
}

export interface EngineRoom {
  readonly state: Room['state'];
  readonly name: Room['name'];
  readonly localParticipant: EngineLocalParticipant;
  readonly remoteParticipants: ReadonlyMap<string, EngineRemoteParticipant>;
  readonly engine: PublisherStatsSource;
  connect: Room['connect'];
  disconnect: Room['disconnect'];
  switchActiveDevice: Room['switchActiveDevice'];
  on<E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): unknown;
  off<E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): unknown;
}

export type EngineRoomOptions = RoomOptions;

/** The library's room fits the engine's view of it. */
const fits = (room: Room): EngineRoom => room;

export function createRoom(options: EngineRoomOptions): EngineRoom {
  return fits(new Room(options));
}

/** The publisher connection's statistics, or null when the room has none yet. */
export async function getPublisherStats(room: EngineRoom): Promise<RTCStatsReport | null> {
  const publisher = room.engine.pcManager?.publisher;
  return publisher ? publisher.getStats() : null;
}
