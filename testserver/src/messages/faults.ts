// Scripted trouble for message sends: a held answer, an answer never sent, or a 429 in place of
// the send. Tests script them through the control API.
import { failure, type Reply } from '../http';
import { isId } from '../ids';
import type { JsonObject } from '../routes';

export type SendFaultMode = 'delay' | 'drop' | 'rate-limit';

export interface SendFault {
  mode: SendFaultMode;
  remaining: number;
  /** Only sends of this user, when set. */
  userId: string | null;
  ms: number;
  retryAfter: number | null;
  type: string | null;
  inBody: boolean;
}

const MODES = new Set<string>(['delay', 'drop', 'rate-limit']);
const MAX_COUNT = 1000;
const MAX_DELAY_MS = 60_000;
const MAX_RETRY_AFTER = 3600;
const TYPE = /^[a-z][a-z0-9_]{0,63}$/;

function whole(value: unknown, min: number, max: number): number | undefined {
  return Number.isInteger(value) && (value as number) >= min && (value as number) <= max
    ? (value as number)
    : undefined;
}

export function parseSendFault(body: JsonObject): SendFault | string {
  if (typeof body.mode !== 'string' || !MODES.has(body.mode)) {
    return 'mode must be delay, drop or rate-limit';
  }
  const remaining = whole(body.count, 1, MAX_COUNT);
  if (remaining === undefined) return `count must be a whole number from 1 to ${MAX_COUNT}`;
  const userId = body.userId ?? null;
  if (userId !== null && !isId(userId)) return 'userId must be a user id';
  const ms = body.mode === 'delay' ? whole(body.ms, 1, MAX_DELAY_MS) : 0;
  if (ms === undefined) return `ms must be a whole number from 1 to ${MAX_DELAY_MS}`;
  const retryAfter =
    body.retryAfter === undefined ? null : whole(body.retryAfter, 0, MAX_RETRY_AFTER);
  if (retryAfter === undefined) return `retryAfter must be whole seconds up to ${MAX_RETRY_AFTER}`;
  const type = body.type ?? null;
  if (type !== null && (typeof type !== 'string' || !TYPE.test(type))) {
    return 'type must be a lower-case type name';
  }
  if (body.inBody !== undefined && typeof body.inBody !== 'boolean') {
    return 'inBody must be true or false';
  }
  return {
    mode: body.mode as SendFaultMode,
    remaining,
    userId,
    ms,
    retryAfter,
    type,
    inBody: body.inBody === true,
  };
}

/** The next fault for a send of this user, used up by the call. */
export function takeSendFault(faults: SendFault[], senderId: string): SendFault | null {
  const index = faults.findIndex((f) => f.userId === null || f.userId === senderId);
  const fault = faults[index];
  if (!fault) return null;
  fault.remaining -= 1;
  if (fault.remaining <= 0) faults.splice(index, 1);
  return fault;
}

export function rateLimited(fault: SendFault): Reply {
  const message = fault.type === 'slowmode_active' ? 'Slowmode is active' : 'Rate limited';
  const headers =
    fault.retryAfter === null ? undefined : { 'Retry-After': String(fault.retryAfter) };
  const reply = failure(429, message, fault.type, headers);
  if (fault.inBody && fault.retryAfter !== null) {
    reply.body = { ...(reply.body as JsonObject), retryAfter: fault.retryAfter };
  }
  return reply;
}

/** The processed send's answer, held back or never sent as the fault says. */
export function afterSend(fault: SendFault | null, reply: Reply): Reply {
  if (fault?.mode === 'drop') return { ...reply, drop: true };
  if (fault?.mode === 'delay') {
    const { ms } = fault;
    return { ...reply, hold: new Promise((resolve) => setTimeout(resolve, ms)) };
  }
  return reply;
}
