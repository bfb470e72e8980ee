// The remembered call of this tab (session storage), so that a connection that comes back can
// rejoin it. Every record carries its time stamp; one without counts as expired.
import { clock } from '../../lib/clock';
import { isRecord, nonEmptyText } from '../../lib/guards';

export const ACTIVE_CALL_KEY = 'vornel-active-call';
export const RESTORE_WINDOW_MS = 300_000;

export interface ActiveCallRecord {
  callId: string;
  serverId: string | null;
  channelId: string | null;
  channelName?: string | null;
  roomName?: string;
  timestamp: number;
}

export function writeActiveCall(record: Omit<ActiveCallRecord, 'timestamp'>): void {
  try {
    sessionStorage.setItem(ACTIVE_CALL_KEY, JSON.stringify({ ...record, timestamp: clock.now() }));
  } catch {
    // Storage may be full or off; the call goes on without a restore.
  }
}

export function removeActiveCall(): void {
  try {
    sessionStorage.removeItem(ACTIVE_CALL_KEY);
  } catch {
    // Nothing to remove where storage is off.
  }
}

export type ReadRecord =
  | { kind: 'none' }
  | { kind: 'expired' }
  | { kind: 'invalid' }
  | { kind: 'record'; record: ActiveCallRecord };

export function readActiveCall(): ReadRecord {
  let raw: string | null;
  try {
    raw = sessionStorage.getItem(ACTIVE_CALL_KEY);
  } catch {
    return { kind: 'none' };
  }
  if (raw === null) return { kind: 'none' };
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return { kind: 'invalid' };
  }
  if (!isRecord(parsed) || !nonEmptyText(parsed.callId)) return { kind: 'invalid' };
  const stamp = parsed.timestamp;
  if (typeof stamp !== 'number' || !Number.isFinite(stamp)) return { kind: 'expired' };
  if (clock.now() - stamp > RESTORE_WINDOW_MS) return { kind: 'expired' };
  return {
    kind: 'record',
    record: {
      callId: parsed.callId as string,
      serverId: nonEmptyText(parsed.serverId) ?? null,
      channelId: nonEmptyText(parsed.channelId) ?? null,
      channelName: nonEmptyText(parsed.channelName) ?? null,
      timestamp: stamp,
    },
  };
}
