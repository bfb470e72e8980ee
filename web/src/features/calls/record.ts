// The call record as the realtime service and the REST API deliver it, read into one shape: either
// id key, JSON text context and config parsed, participant lists turned into maps.
import { isRecord, nonEmptyText, text, textList, type Raw } from '../../lib/guards';

export interface CallParticipant extends Raw {
  userId: string;
}

export interface CallContext extends Raw {
  channelId?: string;
  serverId?: string;
  channelName?: string;
  recipientId?: string;
  dmId?: string;
  recipientName?: string;
}

export interface CallConfig extends Raw {
  isVideo?: boolean;
  maxParticipants?: number;
  recordingEnabled?: boolean;
}

export interface Call {
  callId: string;
  callType: string;
  status: string;
  initiatorId?: string;
  initiatorName?: string;
  dmRecipientId?: string;
  serverId?: string;
  channelId?: string;
  /** Text as delivered, or milliseconds for a call entered locally. */
  createdAt?: string | number;
  ringing: string[];
  participants: Record<string, CallParticipant>;
  context?: CallContext;
  config?: CallConfig;
}

/** The two user ids sorted and joined, whoever rang whom. */
export function dmPairKey(a: string, b: string): string {
  return [a, b].sort().join('_');
}

export function channelKey(serverId: string, channelId: string): string {
  return `${serverId}:${channelId}`;
}

/** An object, or JSON text of one; anything else is nothing. */
export function objectOf(value: unknown): Raw | undefined {
  if (isRecord(value)) return value;
  if (typeof value !== 'string') return undefined;
  try {
    const parsed: unknown = JSON.parse(value);
    return isRecord(parsed) ? parsed : undefined;
  } catch {
    return undefined;
  }
}

function emptyMap(): Record<string, CallParticipant> {
  return Object.create(null) as Record<string, CallParticipant>;
}

/** A participant map, without a prototype: a list becomes a map keyed by each entry's userId (else id). */
export function participantMap(value: unknown): Record<string, CallParticipant> {
  if (Array.isArray(value)) {
    const map = emptyMap();
    for (const entry of value) {
      if (!isRecord(entry)) continue;
      const userId = nonEmptyText(entry.userId) ?? nonEmptyText(entry.id);
      if (userId) map[userId] = { ...entry, userId };
    }
    return map;
  }
  if (!isRecord(value)) return emptyMap();
  const map = emptyMap();
  for (const [key, entry] of Object.entries(value)) {
    map[key] = { ...(isRecord(entry) ? entry : {}), userId: key };
  }
  return map;
}

/** The participant entries of a list or a map, as a list. */
export function participantList(value: unknown): CallParticipant[] {
  return Object.values(participantMap(value));
}

function createdAtOf(value: unknown): string | number | undefined {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  return nonEmptyText(value);
}

function setIf<K extends keyof Call>(call: Call, key: K, value: Call[K] | undefined): void {
  if (value !== undefined) call[key] = value;
}

/** The call id of a record: `callId`, else `id`. */
export function callIdOf(raw: Raw): string {
  return nonEmptyText(raw.callId) ?? text(raw.id);
}

/** A delivered call in the client's shape; null when it carries no id. */
export function normaliseCall(value: unknown): Call | null {
  if (!isRecord(value)) return null;
  const callId = callIdOf(value);
  if (callId === '') return null;
  const call: Call = {
    callId,
    callType: text(value.callType),
    status: text(value.status),
    ringing: textList(value.ringing).filter((id) => id !== ''),
    participants: participantMap(value.participants),
  };
  setIf(call, 'initiatorId', nonEmptyText(value.initiatorId));
  setIf(call, 'initiatorName', nonEmptyText(value.initiatorName));
  setIf(call, 'dmRecipientId', nonEmptyText(value.dmRecipientId));
  setIf(call, 'serverId', nonEmptyText(value.serverId));
  setIf(call, 'channelId', nonEmptyText(value.channelId));
  setIf(call, 'createdAt', createdAtOf(value.createdAt));
  setIf(call, 'context', objectOf(value.context) as CallContext | undefined);
  setIf(call, 'config', objectOf(value.config) as CallConfig | undefined);
  return call;
}

/** The DM pair key of a call, when it names both ends. */
export function pairKeyOf(call: Pick<Call, 'initiatorId' | 'dmRecipientId'>): string | null {
  return call.initiatorId && call.dmRecipientId ? dmPairKey(call.initiatorId, call.dmRecipientId) : null;
}

/** The channel key of a call other than a DM call, when it names its channel. */
export function channelKeyOf(call: Pick<Call, 'callType' | 'serverId' | 'channelId'>): string | null {
  return call.callType !== 'dm' && call.serverId && call.channelId
    ? channelKey(call.serverId, call.channelId)
    : null;
}
