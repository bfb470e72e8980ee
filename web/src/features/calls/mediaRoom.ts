// The media room as this store drives it: the part of the media library's own Room it uses, so a
// change of the library shows here as a type error. FakeRoom stands in where no media server runs.
import type { Room } from 'livekit-client';
import { createLogger } from '../../lib/logger';
import { ports } from './ports';

const logger = createLogger('MediaRoom');

export type MediaRoom = Pick<Room, 'connect' | 'disconnect' | 'state'>;

type RoomState = MediaRoom['state'];

/** A media room that connects at once (or fails as told) and records what it was asked. */
export class FakeRoom implements MediaRoom {
  state = 'disconnected' as RoomState;
  readonly connects: { url: string; token: string }[] = [];
  disconnects = 0;
  /** A message here makes the next connect fail with it. */
  failWith: string | null = null;
  /** While set, connect waits for this promise. */
  gate: Promise<void> | null = null;

  connect = async (url: string, token: string): Promise<void> => {
    this.connects.push({ url, token });
    this.state = 'connecting' as RoomState;
    if (this.gate) await this.gate;
    if (this.failWith) {
      this.state = 'disconnected' as RoomState;
      throw new Error(this.failWith);
    }
    this.state = 'connected' as RoomState;
  };

  disconnect = async (): Promise<void> => {
    this.disconnects += 1;
    this.state = 'disconnected' as RoomState;
  };
}

interface Prepared {
  room: MediaRoom;
  url: string;
  token: string;
  roomName: string;
}

let prepared: Prepared | null = null;

/** True while a room for this name exists and is not disconnected. */
export function hasLiveRoom(roomName: string): boolean {
  return prepared?.roomName === roomName && prepared.room.state !== 'disconnected';
}

/** Prepares a room for the name, closing the one held before; answers the room. */
export async function initializeRoom(url: string, token: string, roomName: string): Promise<MediaRoom> {
  if (prepared) await disconnectFromRoom();
  const room = await ports().createRoom();
  prepared = { room, url, token, roomName };
  return room;
}

/** Connects the prepared room; throws on failure. */
export async function connectToRoom(): Promise<void> {
  const current = prepared;
  if (!current) throw new Error('No media room prepared');
  await current.room.connect(current.url, current.token);
}

/** Closes this room only: a room prepared after it stays. */
export async function releaseRoom(room: MediaRoom): Promise<void> {
  if (prepared?.room === room) prepared = null;
  try {
    await room.disconnect();
  } catch (error) {
    logger.warn('Media room disconnect failed:', error);
  }
}

export async function disconnectFromRoom(): Promise<void> {
  const current = prepared;
  prepared = null;
  if (!current) return;
  try {
    await current.room.disconnect();
  } catch (error) {
    logger.warn('Media room disconnect failed:', error);
  }
}
