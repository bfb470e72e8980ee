// The media room store. The room is held by reference: views read participants and tracks from
// the room itself, so nothing of the library is made observable.
import { proxy, ref } from 'valtio';
import type { EngineRoom } from './libraryRoom';
import { ports, type EngineSettings } from './ports';
import type { EngineLogger, EventBus, ResourceTracker } from './engineParts';

export interface LivekitState {
  room: EngineRoom | null;
  connectionState: string;
  isConnecting: boolean;
  error: string | null;
  serverUrl: string | null;
  token: string | null;
  roomName: string | null;
  connectOptions: Record<string, unknown>;
  activeSpeakers: string[];
  dominantSpeaker: string | null;
  isMuted: boolean;
  isCameraEnabled: boolean;
  isScreenSharing: boolean;
  participantVolumes: Record<string, number>;
  /** Bumped when the room's participants change, so views read them again. */
  participantsVersion: number;
}

export function initialLivekitState(): LivekitState {
  return {
    room: null,
    connectionState: 'disconnected',
    isConnecting: false,
    error: null,
    serverUrl: null,
    token: null,
    roomName: null,
    connectOptions: {},
    activeSpeakers: [],
    dominantSpeaker: null,
    isMuted: true,
    isCameraEnabled: false,
    isScreenSharing: false,
    participantVolumes: {},
    participantsVersion: 0,
  };
}

export const livekitState = proxy<LivekitState>(initialLivekitState());

export function setLivekit(partial: Partial<LivekitState>): void {
  const { room, ...rest } = partial;
  if (room !== undefined) livekitState.room = room ? ref(room) : null;
  Object.assign(livekitState, rest);
}

/** What every engine module is handed. */
export interface EngineContext {
  bus: EventBus;
  resources: ResourceTracker;
  logger: EngineLogger;
  get(): LivekitState;
  set(partial: Partial<LivekitState>): void;
  settings(): EngineSettings;
}

export function engineContext(bus: EventBus, resources: ResourceTracker, logger: EngineLogger): EngineContext {
  return {
    bus,
    resources,
    logger,
    get: () => livekitState,
    set: setLivekit,
    settings: () => ports().settings.getState(),
  };
}
