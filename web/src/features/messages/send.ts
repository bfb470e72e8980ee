// Sending: the optimistic copy, its send through the queue, a retry of a failed copy and the
// cancellation of one.
import { clock } from '../../lib/clock';
import { authState, getJWT } from '../auth';
import { serverStoreState } from '../servers';
import { cancelQueued, createSendPromise, enqueue } from './sendQueue';
import { generateTempId, getBuffer } from './state';
import { attachmentPlaceholders } from './normalise';
import type { Message, SendPayload, SendQueueItem, SendResult } from './types';
import {
  appendOptimisticMessage,
  findOptimisticByNonce,
  markOptimistic,
  removeOptimisticByNonce,
} from './window';
import { own } from '../../lib/guards';

type QueuedPayload = SendQueueItem['payload'];

/**
 * What each optimistic copy was sent with, by nonce, so a retry posts exactly the same request
 * (stickers and the silent flag included) under the same nonce.
 */
const payloads = new Map<string, { key: string; payload: QueuedPayload }>();

export function resetSentPayloads(): void {
  payloads.clear();
}

/** The user's name and avatar; in a server the member nickname and avatar win when set. */
function senderFields(serverId: string | null | undefined) {
  const user = authState.user;
  const member = serverId ? own(serverStoreState.myMemberData, serverId) : undefined;
  return {
    senderId: user?.$id ?? '',
    senderName: member?.nickname || user?.name || 'You',
    senderAvatar: member?.avatarUrl || user?.avatarUrl || null,
    senderUsername: user?.username ?? null,
  };
}

function optimisticCopy(
  tempId: string,
  payload: SendPayload,
  attachmentIds: readonly string[],
): Message {
  return {
    id: tempId,
    _tempId: tempId,
    _nonce: tempId,
    _optimistic: true,
    _status: 'sending',
    content: payload.content ?? '',
    channelId: payload.channelId ?? '',
    serverId: payload.serverId ?? null,
    ...senderFields(payload.serverId),
    isDirect: payload.isDirect ?? false,
    receiverId: payload.receiverId ?? null,
    replyToId: payload.replyToId ?? null,
    createdAt: new Date(clock.now()).toISOString(),
    attachments: attachmentPlaceholders(attachmentIds),
    _originalAttachmentUrls: [...attachmentIds],
  };
}

/** Drops the kept payload once the copy is gone or the send succeeded. */
function forgetWhenDone(nonce: string, promise: Promise<SendResult>): Promise<SendResult> {
  return promise.then((result) => {
    if (result.success || !findOptimisticByNonce(nonce)) payloads.delete(nonce);
    return result;
  });
}

/** Adds the optimistic copy and queues its send; resolves when the send succeeds or fails. */
export async function sendMessage(
  payload: SendPayload,
  attachmentIds: readonly string[] = [],
  onQueued?: () => void,
): Promise<SendResult> {
  const key = payload.isDirect ? payload.receiverId : payload.channelId;
  if (!key) return { success: false, error: 'No channel ID' };
  if (!getBuffer(key)) return { success: false, error: 'Buffer not found' };
  const nonce = generateTempId();
  appendOptimisticMessage(key, optimisticCopy(nonce, payload, attachmentIds));
  if (!(await getJWT())) {
    removeOptimisticByNonce(nonce);
    return { success: false, error: 'Not authenticated' };
  }
  // Cancelled (or signed out) while the token was being refreshed: nothing is sent.
  if (!findOptimisticByNonce(nonce)) return { success: false, error: 'Cancelled' };
  const queued: QueuedPayload = { ...payload, nonce, attachmentIds: [...attachmentIds] };
  payloads.set(nonce, { key, payload: queued });
  const promise = createSendPromise(nonce);
  enqueue(nonce, key, queued);
  onQueued?.();
  return forgetWhenDone(nonce, promise);
}

/**
 * Resolves as soon as the optimistic copy is queued (or the send fails before that), so a
 * composer is never held up by a slow or offline network; the copy shows the send's outcome.
 */
export function sendWhenQueued(
  payload: SendPayload,
  attachmentIds: readonly string[] = [],
): Promise<{ success: true } | { success: false; error: string }> {
  return new Promise((resolve) => {
    void sendMessage(payload, attachmentIds, () => resolve({ success: true })).then(resolve);
  });
}

/** Sends a failed copy again, with its original request, through the queue. */
export function retryMessage(tempId: string): Promise<SendResult> {
  const hit = findOptimisticByNonce(tempId);
  const nonce = hit?.message._nonce ?? hit?.message._tempId;
  const sent = nonce ? payloads.get(nonce) : undefined;
  if (!nonce || !sent) return Promise.resolve({ success: false, error: 'Message not found' });
  markOptimistic(nonce, { _status: 'sending', _errorMessage: undefined, _errorType: undefined });
  const promise = createSendPromise(nonce);
  enqueue(nonce, sent.key, sent.payload);
  return forgetWhenDone(nonce, promise);
}

/** Removes the optimistic copy everywhere; a send still queued for it is never posted. */
export function cancelOptimisticMessage(tempId: string): { success: boolean; error?: string } {
  const removed = removeOptimisticByNonce(tempId);
  const dequeued = cancelQueued(tempId);
  payloads.delete(tempId);
  if (removed === 0 && !dequeued) return { success: false, error: 'Message not found' };
  return { success: true };
}
