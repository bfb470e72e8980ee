// A media room port over a scripted room, for this store's own tests: the room connects at once
// (or fails as told) and records what it was asked.
import { createLogger } from '../../lib/logger';
import type { MediaRoomPort } from './ports';

const logger = createLogger('ScriptedRoom');

type RoomState = 'disconnected' | 'connecting' | 'connected';

export class ScriptedRoom {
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
  room: ScriptedRoom;
  url: string;
  token: string;
  roomName: string;
}

/** The port the store drives, preparing each room with create(). */
export function scriptedRoomPort(create: () => ScriptedRoom | Promise<ScriptedRoom>): MediaRoomPort {
  let prepared: Prepared | null = null;

  /** True while a room for this name exists and is not disconnected. */
  function hasLiveRoom(roomName: string): boolean {
    return prepared?.roomName === roomName && prepared.room.state !== 'disconnected';
  }

  /** Prepares a room for the name, closing the one held before; answers the room. */
  async function initializeRoom(url: string, token: string, roomName: string): Promise<ScriptedRoom> {
    if (prepared) await disconnectFromRoom();
    const room = await create();
    prepared = { room, url, token, roomName };
    return room;
  }

  /** Connects the prepared room; throws on failure. */
  async function connectToRoom(): Promise<void> {
    const current = prepared;
    if (!current) throw new Error('No media room prepared');
    await current.room.connect(current.url, current.token);
  }

  /** Closes this room only: a room prepared after it stays. */
  async function releaseRoom(room: unknown): Promise<void> {
    if (prepared?.room === room) prepared = null;
    try {
      await (room as ScriptedRoom).disconnect();
    } catch (error) {
      logger.warn('Media room disconnect failed:', error);
    }
  }

  async function disconnectFromRoom(): Promise<void> {
    const current = prepared;
    prepared = null;
    if (!current) return;
    try {
      await current.room.disconnect();
    } catch (error) {
      logger.warn('Media room disconnect failed:', error);
    }
  }
  return { initializeRoom, connectToRoom, disconnectFromRoom, hasLiveRoom, releaseRoom };
}
