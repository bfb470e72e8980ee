// What the rail, the conversation rows and the tab bar put into and read out of a drag. Drag data
// can come from any page or program, so an id is taken only when it is a plain id.
import { isSafeId } from '../../lib/paths';

export const SERVER_TYPE = 'application/x-vornel-server';
export const DM_TYPE = 'application/x-vornel-dm';
const SERVER_PREFIX = 'vornel-server:';
const DM_PREFIX = 'vornel-dm:';

export type DropTarget = { kind: 'server'; id: string } | { kind: 'dm'; id: string };

interface DragWriter {
  setData(type: string, data: string): void;
  effectAllowed: DataTransfer['effectAllowed'];
}

interface DragReader {
  getData(type: string): string;
}

export function writeServerDrag(data: DragWriter, serverId: string): void {
  data.setData(SERVER_TYPE, JSON.stringify({ serverId }));
  data.setData('text/plain', SERVER_PREFIX + serverId);
  data.effectAllowed = 'copyMove';
}

export function writeDmDrag(data: DragWriter, userId: string): void {
  data.setData(DM_TYPE, JSON.stringify({ userId }));
  data.setData('text/plain', DM_PREFIX + userId);
  data.effectAllowed = 'copyMove';
}

/** A drawer row: the rail tells it from a rail button by `fromDrawer`. */
export function writeDrawerDrag(data: DragWriter, serverId: string): void {
  data.setData('application/json', JSON.stringify({ fromDrawer: true, serverId }));
  data.setData('text/plain', serverId);
  data.effectAllowed = 'move';
}

function jsonField(data: DragReader, type: string, field: string): string | null {
  try {
    const value = JSON.parse(data.getData(type) || 'null') as unknown;
    const id = value && typeof value === 'object' ? (value as Record<string, unknown>)[field] : undefined;
    return isSafeId(id) ? id : null;
  } catch {
    return null;
  }
}

/** The server or DM a drop names: the JSON types first, then the text twins. */
export function readDrop(data: DragReader): DropTarget | null {
  const server = jsonField(data, SERVER_TYPE, 'serverId');
  if (server) return { kind: 'server', id: server };
  const dm = jsonField(data, DM_TYPE, 'userId');
  if (dm) return { kind: 'dm', id: dm };
  const text = data.getData('text/plain') ?? '';
  if (text.startsWith(SERVER_PREFIX) && isSafeId(text.slice(SERVER_PREFIX.length))) {
    return { kind: 'server', id: text.slice(SERVER_PREFIX.length) };
  }
  if (text.startsWith(DM_PREFIX) && isSafeId(text.slice(DM_PREFIX.length))) {
    return { kind: 'dm', id: text.slice(DM_PREFIX.length) };
  }
  return null;
}

/** A rail drop: a rail server (server type) or a drawer row (`fromDrawer`). */
export function readRailDrop(data: DragReader): { serverId: string; fromDrawer: boolean } | null {
  const drawer = jsonField(data, 'application/json', 'serverId');
  if (drawer) {
    try {
      if ((JSON.parse(data.getData('application/json')) as { fromDrawer?: unknown }).fromDrawer === true) {
        return { serverId: drawer, fromDrawer: true };
      }
    } catch {
      return null;
    }
  }
  const server = jsonField(data, SERVER_TYPE, 'serverId');
  return server ? { serverId: server, fromDrawer: false } : null;
}

/** Whether a drag in progress carries a server or a DM (types are readable before the drop). */
export function carriesTarget(types: readonly string[]): boolean {
  return types.includes(SERVER_TYPE) || types.includes(DM_TYPE) || types.includes('text/plain');
}
