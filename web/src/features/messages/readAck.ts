// Read acknowledgements of direct conversations: debounced per peer, and not repeated for the same
// newest message within a short while. Every call settles, also one whose timer a later call took.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { authState } from '../auth';
import { clearDmUnreadCount, setLocalReadState } from '../servers/unread';
import { serverStoreState } from '../servers/state';
import { lastServerMessageId, messageState, type AckResult } from './state';
import { errorText } from '../../lib/result';

const logger = createLogger('MessageReadAck');

const DEBOUNCE_MS = 3_000;
const REPEAT_WINDOW_MS = 5_000;

function readPointer(peerId: string): string | null {
  const pointers = serverStoreState.localReadMessageIds;
  return Object.hasOwn(pointers, peerId) ? (pointers[peerId] ?? null) : null;
}

function postAck(peerId: string, messageId: string, keepalive: boolean): Promise<unknown> {
  return apiFetch(API_ENDPOINTS.UNREAD_ACK, {
    method: 'POST',
    body: { channelId: peerId, messageId, isDm: true },
    keepalive,
  });
}

async function sendAck(peerId: string): Promise<AckResult> {
  const fromWindow = lastServerMessageId(peerId);
  const messageId = fromWindow ?? readPointer(peerId);
  if (messageId === null) return { success: true };
  try {
    await postAck(peerId, messageId, false);
    if (fromWindow !== null) setLocalReadState(peerId, fromWindow);
    messageState._lastAckedDm.set(peerId, { messageId, time: clock.now() });
    return { success: true };
  } catch (error) {
    logger.error('Error updating DM read status:', error);
    return { success: false, error: errorText(error, 'Failed to update read status') };
  }
}

function ackedRecently(peerId: string): boolean {
  const last = messageState._lastAckedDm.get(peerId);
  const newest = lastServerMessageId(peerId);
  return (
    last !== undefined &&
    newest !== null &&
    last.messageId === newest &&
    clock.now() - last.time < REPEAT_WINDOW_MS
  );
}

/** Clears the conversation's unread count at once and acknowledges its newest message 3 s later. */
export function updateReadStatus(peerId: string): Promise<AckResult> {
  if (!authState.user?.$id) return Promise.resolve({ success: false, error: 'Not authenticated' });
  clearDmUnreadCount(peerId);
  if (ackedRecently(peerId)) return Promise.resolve({ success: true });
  return new Promise((resolve) => {
    const pending = messageState._ackTimers.get(peerId);
    if (pending) clock.clearTimeout(pending.timer);
    const waiters = [...(pending?.waiters ?? []), resolve];
    const timer = clock.setTimeout(() => {
      messageState._ackTimers.delete(peerId);
      void sendAck(peerId).then((result) => {
        for (const settle of waiters) settle(result);
      });
    }, DEBOUNCE_MS);
    messageState._ackTimers.set(peerId, { timer, waiters });
  });
}

/** On leaving the page: the pending acknowledgements go at once, as keep-alive requests. */
export async function flushPendingAcks(): Promise<void> {
  const pending = [...messageState._ackTimers];
  messageState._ackTimers.clear();
  for (const [, entry] of pending) clock.clearTimeout(entry.timer);
  const token = authState.jwt;
  const sends = pending.map(async ([peerId, entry]) => {
    const messageId = lastServerMessageId(peerId) ?? readPointer(peerId);
    if (token && messageId !== null) {
      await postAck(peerId, messageId, true).catch(() => undefined);
    }
    for (const settle of entry.waiters) settle({ success: true });
  });
  await Promise.all(sends);
}
