// The presence map: user id to presence. Each entry is replaced whole (and kept out of the proxy),
// the map itself never: an update costs the same with ten users or ten thousand, and a view that
// reads one user's entry re-renders only when that entry changes.
import { proxy, ref } from 'valtio';
import type { Id, Presence } from '../../lib/records/types';
import { isRecord, text, type Raw } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { createStoreHook } from '../../lib/storeHook';
import type { ProcessorTable } from '../../realtime/processors';

const logger = createLogger('presenceStore');

type PresenceMap = Record<Id, Presence>;

export const presenceState = proxy<{ presenceMap: PresenceMap }>({ presenceMap: {} });

const OFFLINE: Presence = { isOnline: false };

/** Merges the fields over the user's entry; nothing without a user id. */
export function updatePresence(userId: Id, fields: Partial<Presence>): void {
  if (!userId) return;
  const map = presenceState.presenceMap;
  map[userId] = ref({ ...OFFLINE, ...map[userId], ...fields });
}

/** Merges each element that names a user over that user's entry. */
export function setPresenceBatch(list: readonly Partial<Presence>[]): void {
  for (const fields of list) {
    if (fields.userId) updatePresence(fields.userId, fields);
  }
}

export function getPresence(userId: Id): Presence {
  return presenceState.presenceMap[userId] ?? OFFLINE;
}

export function isOnline(userId: Id): boolean {
  return getPresence(userId).isOnline;
}

export function resetPresence(): void {
  presenceState.presenceMap = {};
  lastOnlineChange = null;
}

const ACTIVITY_FIELDS = [
  'activityName',
  'activityType',
  'activityStartedAt',
  'activityAppId',
  'activityIconHash',
] as const;

// The last update's effect on its user's online state, for the member list that runs after it.
let lastOnlineChange: { userId: Id; isOnline: boolean; changed: boolean } | null = null;

/**
 * Whether the update just processed moved the user to this online state; a user the map did not
 * know counts as changed.
 */
export function onlineChanged(userId: Id, isOnline: boolean): boolean {
  const last = lastOnlineChange;
  return last !== null && last.userId === userId && last.isOnline === isOnline && last.changed;
}

function presenceUpdate(payload: Raw): void {
  const userId = text(payload.userId);
  if (!userId) return;
  if (typeof payload.isOnline === 'boolean') {
    const before = presenceState.presenceMap[userId];
    lastOnlineChange = { userId, isOnline: payload.isOnline, changed: before?.isOnline !== payload.isOnline };
  }
  const fields: Raw = { ...payload };
  // Going offline ends every activity the update does not name.
  if (payload.isOnline === false || payload.statusType === 'offline') {
    for (const key of ACTIVITY_FIELDS) if (!(key in payload)) fields[key] = null;
  }
  updatePresence(userId, fields as Partial<Presence>);
}

export const presenceProc: ProcessorTable = {
  PRESENCE_UPDATE: (payload) => {
    try {
      presenceUpdate(isRecord(payload) ? payload : {});
    } catch (error) {
      logger.error('PRESENCE_UPDATE error:', error);
    }
  },
};

export const usePresenceStore = createStoreHook(presenceState, {
  updatePresence,
  setPresenceBatch,
  getPresence,
  isOnline,
  resetPresence,
});
