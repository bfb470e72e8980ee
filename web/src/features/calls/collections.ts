// The call collections: every call heard of, its indexes, and who is still being rung. The realtime
// handlers and the actions keep them consistent through these functions only.
import { isRecord, type Raw } from '../../lib/guards';
import type { EventPayload } from '../../realtime/processors';
import {
  callIdOf,
  channelKeyOf,
  normaliseCall,
  pairKeyOf,
  participantList,
  participantMap,
  type Call,
} from './record';
import { keyedMap, callState as state, getCurrentUserId } from './state';

function ringsMe(call: Call): boolean {
  const me = getCurrentUserId();
  return me !== null && call.ringing.includes(me) && !state.ignoredCallIds[call.callId];
}

function setPending(callId: string, ids: readonly string[]): void {
  const unique = [...new Set(ids.filter((id) => id !== ''))];
  if (unique.length > 0) state.pendingRinging[callId] = unique;
  else delete state.pendingRinging[callId];
}

function index(call: Call): void {
  const pair = pairKeyOf(call);
  if (pair) state.dmCallsByPair[pair] = call.callId;
  const channel = channelKeyOf(call);
  if (channel) state.channelCalls[channel] = call.callId;
}

function placeIncoming(call: Call): void {
  if (ringsMe(call)) state.incomingCalls[call.callId] = call;
  else delete state.incomingCalls[call.callId];
}

/** CALL_CREATE, and a call this client created. */
export function handleCallCreate(value: unknown): Call | null {
  const call = normaliseCall(value);
  if (!call) return null;
  state.activeCalls[call.callId] = call;
  index(call);
  if (ringsMe(call)) state.incomingCalls[call.callId] = call;
  if (call.ringing.length > 0) setPending(call.callId, call.ringing);
  return call;
}

const REPLACED = [
  'status',
  'initiatorId',
  'initiatorName',
  'dmRecipientId',
  'serverId',
  'channelId',
  'callType',
  'createdAt',
] as const;

/** CALL_UPDATE: the fields present replace the stored ones; an unknown call is created. */
export function handleCallUpdate(value: EventPayload<'CALL_UPDATE'>): void {
  const callId = callIdOf(value);
  const stored = state.activeCalls[callId];
  if (!stored) {
    handleCallCreate(value);
    return;
  }
  const patch = normaliseCall({ ...value, callId });
  if (!patch) return;
  if ('ringing' in value) {
    stored.ringing = patch.ringing;
    setPending(callId, patch.ringing);
  }
  if ('participants' in value) stored.participants = patch.participants;
  for (const key of REPLACED) {
    if (key in value && patch[key] !== undefined) (stored as unknown as Raw)[key] = patch[key];
  }
  index(stored);
  if (getCurrentUserId() !== null) placeIncoming(stored);
}

function dropKey(map: Record<string, string>, key: string | null, callId: string, search: boolean): void {
  if (key !== null) {
    if (map[key] === callId) delete map[key];
    return;
  }
  if (!search) return;
  for (const [entry, id] of Object.entries(map)) if (id === callId) delete map[entry];
}

type CallKeys = Partial<
  Record<'callId' | 'id' | 'callType' | 'initiatorId' | 'dmRecipientId' | 'serverId' | 'channelId', string | null>
>;

/** CALL_DELETE, CALL_CHANNEL_END and CALL_END: the call leaves every collection. */
export function handleCallDelete(value: CallKeys): string {
  const callId = callIdOf(value);
  if (callId === '') return '';
  const stored = state.activeCalls[callId];
  const fields = {
    callType: value.callType || stored?.callType || '',
    initiatorId: value.initiatorId || stored?.initiatorId,
    dmRecipientId: value.dmRecipientId || stored?.dmRecipientId,
    serverId: value.serverId || stored?.serverId,
    channelId: value.channelId || stored?.channelId,
  };
  delete state.activeCalls[callId];
  delete state.incomingCalls[callId];
  delete state.ignoredCallIds[callId];
  const isDm = fields.callType === 'dm';
  dropKey(state.dmCallsByPair, pairKeyOf(fields), callId, true);
  dropKey(state.channelCalls, channelKeyOf(fields), callId, !isDm);
  delete state.initiatedRecipients[callId];
  delete state.pendingRinging[callId];
  return callId;
}

/** CALL_SYNC: the collections rebuilt from the list; ignored calls stay ignored. */
export function handleCallsSync(value: EventPayload<'CALL_SYNC'>): void {
  state.activeCalls = keyedMap();
  state.incomingCalls = keyedMap();
  state.dmCallsByPair = keyedMap();
  state.channelCalls = keyedMap();
  state.pendingRinging = keyedMap();
  for (const entry of value.calls) {
    if (!entry.callId) continue;
    handleCallCreate(entry);
  }
}

/** The participants of a call, from a list or a map. */
export function updateCallParticipants(callId: string, participants: unknown): void {
  const call = state.activeCalls[callId];
  if (call) call.participants = participantMap(participants);
}

export function markInitiatedRecipients(callId: string, ids: readonly string[]): void {
  state.initiatedRecipients[callId] = [...new Set(ids)];
}

/** Without ids the whole entry goes. */
export function clearPendingRinging(callId: string, ids?: readonly string[]): void {
  if (!ids) {
    delete state.pendingRinging[callId];
    return;
  }
  setPending(
    callId,
    (state.pendingRinging[callId] ?? []).filter((id) => !ids.includes(id)),
  );
}

/** The participant list of a payload's `participants`, or null when it has none. */
export function participantsOf(value: unknown): ReturnType<typeof participantList> | null {
  return Array.isArray(value) || isRecord(value) ? participantList(value) : null;
}

