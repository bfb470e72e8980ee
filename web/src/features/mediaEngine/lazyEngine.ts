// The engine's code, with the media library under it, loads on the first call that needs a room,
// so the start page carries none of it. Calls that find it not loaded yet have nothing to act on.
import type { EngineRoom, EngineRoomOptions } from './libraryRoom';
import { initialLivekitState, livekitState } from './state';

type Engine = typeof import('./callEngine');

export const SPEAKING_WHILE_MUTED_EVENT = 'vornel:speaking-while-muted';

let loaded: Engine | null = null;
let loading: Promise<Engine> | null = null;

export function loadMediaEngine(): Promise<Engine> {
  loading ??= import('./callEngine').then((engine) => (loaded = engine));
  return loading;
}

/** The test pages' room factory; the media library's own Room otherwise. */
export type RoomFactory = (options: EngineRoomOptions) => EngineRoom;

let factory: RoomFactory | null = null;

export function setRoomFactory(next: RoomFactory | null): void {
  factory = next;
}

export const roomFactory = (): RoomFactory | null => factory;

function whenLoaded<A extends unknown[], R>(pick: (engine: Engine) => (...args: A) => Promise<R>) {
  return async (...args: A): Promise<R> => pick(await loadMediaEngine())(...args);
}

function ifLoaded<A extends unknown[]>(pick: (engine: Engine) => (...args: A) => unknown) {
  return async (...args: A): Promise<void> => {
    if (loaded) await pick(loaded)(...args);
  };
}

export const initializeRoom = whenLoaded((e) => e.initializeRoom);
export const connectToRoom = whenLoaded((e) => e.connectToRoom);
export const disconnectFromRoom = ifLoaded((e) => e.disconnectFromRoom);
export const releaseRoom = whenLoaded((e) => e.releaseRoom);
export const cleanup = ifLoaded((e) => e.cleanup);
export const toggleMicrophone = async () => (loaded ? loaded.toggleMicrophone() : false);
export const toggleLocalDeafen = async () => (loaded ? loaded.toggleLocalDeafen() : false);
export const toggleCamera = ifLoaded((e) => e.toggleCamera);
export const toggleScreenShare = ifLoaded((e) => e.toggleScreenShare);
export const applySelectedDevicesToActiveCall = ifLoaded((e) => e.applySelectedDevicesToActiveCall);
export const applyEffectiveMute = ifLoaded((e) => e.applyEffectiveMute);
export const restartMicrophone = ifLoaded((e) => e.restartMicrophone);
export const restartScreenShare = ifLoaded((e) => e.restartScreenShare);
export const sendNetworkMetrics = ifLoaded((e) => e.sendNetworkMetrics);
export const sendPerformanceMetrics = ifLoaded((e) => e.sendPerformanceMetrics);

export function applyLocalDeafenToRoom(deafened: boolean): void {
  loaded?.applyLocalDeafenToRoom(deafened);
}

export function setParticipantVolume(identity: string, volume: number): void {
  loaded?.setParticipantVolume(identity, volume);
}

export function getParticipantVolume(identity: string): number {
  return livekitState.participantVolumes[identity] ?? 100;
}

export function liveMicrophone() {
  return loaded?.liveMicrophone() ?? null;
}

/** True while a room for this name exists and is not disconnected. */
export function hasLiveRoom(roomName: string): boolean {
  const room = livekitState.room;
  return room !== null && livekitState.roomName === roomName && room.state !== 'disconnected';
}

/** Back to the first state (a change of user). */
export async function resetMediaEngine(): Promise<void> {
  if (loaded) await loaded.resetMediaEngine();
  else Object.assign(livekitState, initialLivekitState());
}
