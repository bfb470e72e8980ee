// The send queue: posts the user's messages in order, at most five at a time, retries sends that
// got no answer, waits out untyped rate limits, holds everything while the browser is offline.
import { ApiError, apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { getJWT, signedInUserId } from '../auth';
import { receiveRealtimeMessage } from './realtimeOps';
import { getBuffer } from './state';
import { locate, markOptimistic } from './window';
import {
  MAX_CONCURRENT_SENDS,
  SEND_MAX_RETRIES,
  type Message,
  type SendQueueItem,
  type SendResult,
} from './types';
import { isRecord } from '../../lib/guards';
import { describeError } from '../../lib/result';

const logger = createLogger('MessageQueue');

const FIRST_RETRY_MS = 200;
const MAX_RETRY_MS = 10_000;
const DEFAULT_RATE_LIMIT_S = 5;
/** A send that hangs this long counts as unanswered, so hung sends cannot hold every slot. */
const SEND_TIMEOUT_MS = 30_000;

/** A queued send belongs to the user who queued it. */
interface QueuedSend extends SendQueueItem {
  userId: string | null;
}

type Outcome =
  | { kind: 'answer'; status: number; body: unknown }
  | { kind: 'failure'; status: number; body: unknown; retryAfter: string | null }
  | { kind: 'noAnswer'; message: string };

const waiting: QueuedSend[] = [];
const inFlight = new Set<string>();
/** Delayed retries; the timer is null once it fired and the token check runs. */
const delayed = new Map<string, TimerHandle | null>();
/** Every queued, in-flight or delayed send; a send no longer here was cancelled or reset. */
const live = new Map<string, QueuedSend>();
interface Waiter {
  promise: Promise<SendResult>;
  resolve: (result: SendResult) => void;
}
const promises = new Map<string, Waiter>();
let online = typeof navigator === 'undefined' ? true : navigator.onLine;
let drainScheduled = false;

/** The promise of the send under this nonce; a send already waiting shares its promise. */
export function createSendPromise(nonce: string): Promise<SendResult> {
  const existing = promises.get(nonce);
  if (existing) return existing.promise;
  let resolve!: (result: SendResult) => void;
  const promise = new Promise<SendResult>((done) => {
    resolve = done;
  });
  promises.set(nonce, { promise, resolve });
  return promise;
}

function settle(nonce: string, result: SendResult): void {
  live.delete(nonce);
  const entry = promises.get(nonce);
  promises.delete(nonce);
  entry?.resolve(result);
}

/** Queues a send; a nonce already queued, in flight or waiting for a retry is not queued twice. */
export function enqueue(nonce: string, channelId: string, payload: SendQueueItem['payload']): void {
  if (live.has(nonce)) return;
  const item: QueuedSend = {
    nonce,
    channelId,
    payload,
    retries: 0,
    maxRetries: SEND_MAX_RETRIES,
    backoffMs: FIRST_RETRY_MS,
    userId: signedInUserId(),
  };
  live.set(nonce, item);
  waiting.push(item);
  scheduleDrain();
}

function scheduleDrain(): void {
  if (drainScheduled) return;
  drainScheduled = true;
  queueMicrotask(drain);
}

function drain(): void {
  drainScheduled = false;
  if (!online) return;
  while (waiting.length > 0 && inFlight.size < MAX_CONCURRENT_SENDS) {
    const item = waiting.shift() as QueuedSend;
    if (item.userId !== signedInUserId()) {
      settle(item.nonce, { success: false, error: 'Logged out' });
      continue;
    }
    inFlight.add(item.nonce);
    void send(item);
  }
}

function textField(body: unknown, key: string): string | undefined {
  const value = isRecord(body) ? body[key] : undefined;
  return typeof value === 'string' && value !== '' ? value : undefined;
}

async function post(item: QueuedSend): Promise<Outcome> {
  const controller = new AbortController();
  const timer = clock.setTimeout(
    () => controller.abort(new Error('Send timed out')),
    SEND_TIMEOUT_MS,
  );
  try {
    // No retries inside apiFetch: the queue's own rules decide what happens after a failure.
    const response = await apiFetch(API_ENDPOINTS.SEND_MESSAGE, {
      method: 'POST',
      body: item.payload,
      raw: true,
      retries: 0,
      signal: controller.signal,
    });
    const text = await response.text();
    return { kind: 'answer', status: response.status, body: parseAnswer(text) };
  } catch (error) {
    if (error instanceof ApiError) {
      return { kind: 'failure', status: error.status, body: error.body, retryAfter: error.retryAfter };
    }
    return { kind: 'noAnswer', message: describeError(error) };
  } finally {
    clock.clearTimeout(timer);
  }
}

function parseAnswer(text: string): unknown {
  try {
    return text === '' ? null : (JSON.parse(text) as unknown);
  } catch {
    return null;
  }
}

async function send(item: QueuedSend): Promise<void> {
  const outcome = await post(item);
  inFlight.delete(item.nonce);
  if (live.get(item.nonce) === item) {
    if (outcome.kind === 'answer') answered(item, outcome.status, outcome.body);
    else if (outcome.kind === 'failure') failed(item, outcome);
    else unanswered(item, outcome.message);
  }
  scheduleDrain();
}

function answered(item: QueuedSend, status: number, body: unknown): void {
  if (!isRecord(body) || typeof body.id !== 'string' || body.id === '') {
    fail(item, textField(body, 'message') ?? textField(body, 'error') ?? `HTTP ${status}`, {
      type: textField(body, 'type'),
    });
    return;
  }
  const message = { ...body, nonce: item.nonce, _nonce: item.nonce } as unknown as Message;
  try {
    receiveRealtimeMessage(item.channelId, message, true);
  } catch (error) {
    logger.error('Reconciling a sent message failed:', error);
  }
  const confirmed = confirmedMessage(item.channelId, item.nonce) ?? message;
  settle(item.nonce, { success: true, message: confirmed });
}

/**
 * The wait of a rate limit in seconds: the body's retryAfter, else the Retry-After header read as
 * a number of seconds, else 5 s.
 */
export function rateLimitWaitSeconds(body: unknown, retryAfterHeader: string | null): number {
  return (
    seconds(isRecord(body) ? body.retryAfter : undefined) ??
    seconds(retryAfterHeader) ??
    DEFAULT_RATE_LIMIT_S
  );
}

function seconds(value: unknown): number | null {
  const number =
    typeof value === 'number' || (typeof value === 'string' && value.trim() !== '')
      ? Number(value)
      : NaN;
  return Number.isFinite(number) && number >= 0 ? number : null;
}

function failed(item: QueuedSend, outcome: Extract<Outcome, { kind: 'failure' }>): void {
  const { status, body } = outcome;
  const type = textField(body, 'type');
  if (status === 429) {
    const wait = rateLimitWaitSeconds(body, outcome.retryAfter);
    if (type) {
      fail(item, textField(body, 'message') ?? 'Rate limited', { type, retryAfter: wait });
      return;
    }
    retryLater(item, wait * 1000);
    return;
  }
  fail(item, textField(body, 'message') ?? textField(body, 'error') ?? `HTTP ${status}`, { type });
}

function unanswered(item: QueuedSend, message: string): void {
  if (!online) {
    waiting.unshift(item);
    return;
  }
  if (item.retries >= item.maxRetries) {
    fail(item, message, {});
    return;
  }
  const wait = item.backoffMs;
  item.retries += 1;
  item.backoffMs = Math.min(item.backoffMs * 2, MAX_RETRY_MS);
  retryLater(item, wait);
}

function retryLater(item: QueuedSend, ms: number): void {
  delayed.set(item.nonce, clock.setTimeout(() => void retryNow(item), ms));
}

/** The message that replaced the optimistic copy of this nonce (the answer or the echo), if any. */
function confirmedMessage(key: string, nonce: string): Message | null {
  const buffer = getBuffer(key);
  if (!buffer || buffer.pendingNonces.has(nonce)) return null;
  const place = locate(buffer, (m) => !m._optimistic && m.nonce === nonce);
  return place?.message ?? null;
}

/** The realtime echo may already have confirmed the send; then it is not posted again. */
function resolveIfConfirmed(item: QueuedSend): boolean {
  const message = confirmedMessage(item.channelId, item.nonce);
  if (!message) return false;
  delayed.delete(item.nonce);
  settle(item.nonce, { success: true, message });
  return true;
}

async function retryNow(item: QueuedSend): Promise<void> {
  delayed.set(item.nonce, null);
  try {
    await getJWT();
  } catch (error) {
    logger.warn('Token check before a retry failed:', error);
  }
  if (live.get(item.nonce) !== item || delayed.get(item.nonce) !== null) return;
  if (resolveIfConfirmed(item)) return;
  delayed.delete(item.nonce);
  waiting.unshift(item);
  scheduleDrain();
}

interface FailureExtra {
  type?: string;
  retryAfter?: number;
}

function fail(item: QueuedSend, error: string, extra: FailureExtra): void {
  markOptimistic(item.nonce, {
    _status: 'failed',
    _errorMessage: error,
    _errorType: extra.type,
  });
  const result: SendResult = { success: false, error };
  if (extra.type !== undefined) result.type = extra.type;
  if (extra.retryAfter !== undefined) result.retryAfter = extra.retryAfter;
  settle(item.nonce, result);
}

/** Takes a send out of the queue before it is posted; its promise resolves "Cancelled". */
export function cancelQueued(nonce: string): boolean {
  if (!live.has(nonce)) return false;
  const index = waiting.findIndex((item) => item.nonce === nonce);
  if (index >= 0) waiting.splice(index, 1);
  clock.clearTimeout(delayed.get(nonce) ?? undefined);
  delayed.delete(nonce);
  settle(nonce, { success: false, error: 'Cancelled' });
  scheduleDrain();
  return true;
}

/** Empties the queue and resolves every waiting send "Logged out" (on every sign-out). */
export function resetQueue(): void {
  waiting.length = 0;
  inFlight.clear();
  for (const timer of delayed.values()) clock.clearTimeout(timer ?? undefined);
  delayed.clear();
  live.clear();
  const pending = [...promises.values()];
  promises.clear();
  for (const entry of pending) entry.resolve({ success: false, error: 'Logged out' });
}

function setOnline(value: boolean): void {
  online = value;
  if (value) scheduleDrain();
}

/** Follows the browser's online state; called once at start. */
export function watchOnlineState(): void {
  window.addEventListener('online', () => setOnline(true));
  window.addEventListener('offline', () => setOnline(false));
}
