// What the call store needs of parts it may not import or that are built later: the media room
// engine,
// the voice media state, and the voice state reporting and permission watch. compose() fills it.
import { definePort } from '../../lib/port';

export interface VoiceMediaFlags {
  selfMute: boolean;
  selfDeaf: boolean;
  selfVideo: boolean;
  selfStream: boolean;
}

/** The voice media state of the media engine. */
export interface VoiceMediaPort {
  flags(): VoiceMediaFlags;
  /** "denied" mutes for good; otherwise it records whether the microphone is granted. */
  setMicrophonePermission(state: PermissionState): void;
  /** A reconnect starts with camera and screen share off. */
  stopVideoAndStream(): void;
  applyServerMute(on: boolean): void;
  applyServerDeafen(on: boolean): void;
  resetMediaState(): void;
}

/** The voice state reporting and the voice permission watch. */
export interface VoiceSyncPort {
  setContext(context: { channelId?: string | null; serverId?: string | null; connectionId?: number }): void;
  queueChange(change: { selfMute: boolean; selfDeaf: boolean }): void;
  reset(): void;
  startPermissionWatch(serverId: string | null, channelId: string | null): void;
  stopPermissionWatch(): void;
  /** Forgets the last server mute and deafen seen for the signed-in user. */
  forgetServerFlags(): void;
}

/** The media room engine, as the voice connection drives it. */
export interface MediaRoomPort {
  /** Prepares a room for the name (closing the one before); answers it. */
  initializeRoom(url: string, token: string, roomName: string): Promise<unknown>;
  /** Connects the prepared room; throws on failure. */
  connectToRoom(): Promise<void>;
  disconnectFromRoom(): Promise<void>;
  /** True while a room for this name exists and is not disconnected. */
  hasLiveRoom(roomName: string): boolean;
  /** Closes this room only: a room prepared after it stays. */
  releaseRoom(room: unknown): Promise<void>;
}

export interface CallPorts {
  room: MediaRoomPort;
  media: VoiceMediaPort;
  voice: VoiceSyncPort;
}

export const callPorts = definePort<CallPorts>('Call store ports');

export const ports = (): CallPorts => callPorts.get();
