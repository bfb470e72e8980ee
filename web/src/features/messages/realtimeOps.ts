// Realtime changes of the buffers, also used by the send path. Edits, deletions and reactions
// reach the side buffers too, so a message moved out of the window is not left stale.
import { clock } from '../../lib/clock';
import { getBuffer, messageState, touch } from './state';
import type { ChannelBuffer, Message, ReactionUser } from './types';
import { appendAtEnd, locate, removeAt, replaceAt, sideHolds, type Place } from './window';

const CLIENT_ONLY = [
  '_optimistic',
  '_tempId',
  '_nonce',
  '_status',
  '_errorMessage',
  '_errorType',
  '_editing',
  '_originalAttachmentUrls',
] as const;

function withoutClientFields(message: Message): Message {
  const copy = { ...message };
  for (const key of CLIENT_ONLY) delete copy[key];
  return copy;
}

function nonceOf(message: Message): string | undefined {
  return message.nonce ?? message._nonce ?? message._tempId;
}

const held = (buffer: ChannelBuffer, id: string) =>
  buffer._idSet.has(id) || sideHolds(buffer.olderBuffer, id) || sideHolds(buffer.newerBuffer, id);

/**
 * The optimistic copy becomes the real message in place; the copy's sender fields win. When the
 * real message is already held (it came without the nonce), the copy just goes.
 */
function reconcile(buffer: ChannelBuffer, nonce: string, place: Place, message: Message): boolean {
  buffer.pendingNonces.remove(nonce);
  if (held(buffer, message.id)) {
    removeAt(buffer, place);
    return false;
  }
  const copy = place.message;
  const next = withoutClientFields({
    ...message,
    senderName: copy.senderName || message.senderName,
    senderAvatar: copy.senderAvatar || message.senderAvatar,
    senderUsername: copy.senderUsername || message.senderUsername,
  });
  replaceAt(buffer, place, next);
  return true;
}

/** Inserts a realtime message (or the send answer); true when the buffer changed. */
export function receiveRealtimeMessage(id: string, message: Message, _isOwn: boolean): boolean {
  const buffer = getBuffer(id);
  if (!buffer?.ready) return false;
  const nonce = nonceOf(message);
  const copy =
    nonce && buffer.pendingNonces.has(nonce)
      ? locate(buffer, (m) => m._tempId === nonce || m._nonce === nonce)
      : null;
  if (nonce && copy) return reconcile(buffer, nonce, copy, message);
  // Away from the live end even an own message (from another device) waits for the newer pages:
  // appending it would put a message from beyond the newer side into the window.
  if (buffer.hasMoreAfter) {
    buffer.gapCount += 1;
    // The newer side no longer reaches the live end.
    buffer.newerBuffer.hasMore = true;
    touch(buffer);
    return false;
  }
  if (held(buffer, message.id)) return false;
  appendAtEnd(buffer, message);
  return true;
}

/** Merges a patch into the message wherever the buffer holds it; true when found. */
export function updateRealtimeMessage(
  id: string,
  messageId: string,
  patch: Partial<Message>,
): boolean {
  return change(id, messageId, (old) => ({ ...old, ...patch, id: old.id }));
}

/** Removes the message wherever the buffer holds it; returns it, or null. */
export function deleteRealtimeMessage(id: string, messageId: string): Message | null {
  const buffer = getBuffer(id);
  const place = buffer ? locate(buffer, (m) => m.id === messageId) : null;
  return buffer && place ? removeAt(buffer, place) : null;
}

/** Removes every listed message from the window and both side buffers; returns how many went. */
export function bulkRemoveMessages(id: string, ids: readonly string[]): number {
  const buffer = getBuffer(id);
  if (!buffer || ids.length === 0) return 0;
  const gone = new Set(ids);
  const keep = (list: readonly Message[]) => list.filter((m) => !gone.has(m.id));
  const window = keep(buffer.messages);
  const older = keep(buffer.olderBuffer.messages);
  const newer = keep(buffer.newerBuffer.messages);
  const removed =
    buffer.messages.length -
    window.length +
    (buffer.olderBuffer.messages.length - older.length) +
    (buffer.newerBuffer.messages.length - newer.length);
  if (removed === 0) return 0;
  buffer.messages = window;
  buffer._idSet = new Set(window.map((m) => m.id));
  buffer.olderBuffer.messages = older;
  buffer.newerBuffer.messages = newer;
  touch(buffer);
  return removed;
}

function change(id: string, messageId: string, next: (old: Message) => Message): boolean {
  const buffer = getBuffer(id);
  const place = buffer ? locate(buffer, (m) => m.id === messageId) : null;
  if (!buffer || !place) return false;
  replaceAt(buffer, place, next(place.message));
  return true;
}

type Reactions = Record<string, ReactionUser[]>;

/** A copy without a prototype, so an emoji named like "constructor" is an ordinary key. */
function copied(reactions: Reactions): Reactions {
  return Object.assign(Object.create(null) as Reactions, reactions);
}

function reacted(id: string, messageId: string, next: (reactions: Reactions) => Reactions) {
  return change(id, messageId, (old) => ({
    ...old,
    reactions: next(copied(old.reactions ?? {})),
    updatedAt: new Date(clock.now()).toISOString(),
  }));
}

export function addReaction(
  id: string,
  messageId: string,
  emoji: string,
  userId: string,
  userName: string,
): boolean {
  return reacted(id, messageId, (reactions) => {
    const users = reactions[emoji] ?? [];
    if (!users.some((u) => u.userId === userId)) reactions[emoji] = [...users, { userId, userName }];
    return reactions;
  });
}

export function removeReaction(
  id: string,
  messageId: string,
  emoji: string,
  userId: string,
): boolean {
  return reacted(id, messageId, (reactions) => {
    const left = (reactions[emoji] ?? []).filter((u) => u.userId !== userId);
    if (left.length > 0) reactions[emoji] = left;
    else delete reactions[emoji];
    return reactions;
  });
}

export function removeAllReactionsFromMessage(id: string, messageId: string): boolean {
  return reacted(id, messageId, () => Object.create(null) as Reactions);
}

export function removeEmojiReactionsFromMessage(
  id: string,
  messageId: string,
  emoji: string,
): boolean {
  return reacted(id, messageId, (reactions) => {
    delete reactions[emoji];
    return reactions;
  });
}

/**
 * Rewrites the sender fields of one user's loaded messages in one server (a nickname, avatar or
 * tag change), in the window and both side buffers.
 */
export function updateSenderFields(
  serverId: string,
  userId: string,
  fields: (message: { senderName?: string; authorName?: string }) => Partial<Message>,
): void {
  const rewrite = (list: readonly Message[]) => {
    let changed = false;
    const next = list.map((m) => {
      if (m.serverId !== serverId || m.senderId !== userId) return m;
      changed = true;
      const authorName = m.author?.name ?? m.author?.username ?? undefined;
      return { ...m, ...fields({ senderName: m.senderName ?? undefined, authorName }) };
    });
    return changed ? next : null;
  };
  for (const buffer of Object.values(messageState.channels)) {
    const window = rewrite(buffer.messages);
    const older = rewrite(buffer.olderBuffer.messages);
    const newer = rewrite(buffer.newerBuffer.messages);
    if (window) buffer.messages = window;
    if (older) buffer.olderBuffer.messages = older;
    if (newer) buffer.newerBuffer.messages = newer;
    if (window || older || newer) touch(buffer);
  }
}
