// Realtime processors of the message and reaction events. Each logs its failures and never throws
// into the router.
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { makeNonce } from '../../lib/nonces';
import type { Processor, RouterContext } from '../../realtime/eventRouter';
import type { ProcessorTable } from '../../realtime/processors';
import { getUsersByIds } from '../auth';
import { applyMessageAck, markChannelAsRead } from '../servers/unread';
import { messagePorts } from './ports';
import { fetchNewerOnReconnect } from './history';
import { normaliseRealtimeAttachments } from './normalise';
import {
  addReaction,
  bulkRemoveMessages,
  deleteRealtimeMessage,
  receiveRealtimeMessage,
  removeAllReactionsFromMessage,
  removeEmojiReactionsFromMessage,
  removeReaction,
  updateRealtimeMessage,
} from './realtimeOps';
import { updateReadStatus } from './readAck';
import { getBuffer, messageState } from './state';
import type { Message, MessageAuthor } from './types';
import { locate } from './window';
import { isRecord, text, type Raw } from '../../lib/guards';

const logger = createLogger('messageProc');

const GAP_FILL_DELAY_MS = 250;

const nowIso = () => new Date(clock.now()).toISOString();

function guarded(label: string, handler: (payload: Raw, ctx: RouterContext) => unknown): Processor {
  return async (payload, ctx) => {
    try {
      await handler(isRecord(payload) ? payload : {}, ctx);
    } catch (error) {
      logger.error(label, error);
    }
  };
}

/** The buffer key of a direct message: the other party. */
function peerOf(payload: Raw, userId: string): string {
  const sender = text(payload.senderId);
  const receiver = text(payload.receiverId);
  return sender === userId ? receiver : sender;
}

/** Direct messages live under the peer's id, channel messages under the channel's. */
function bufferKey(payload: Raw, userId: string): string {
  return payload.isDirect === true ? peerOf(payload, userId) : text(payload.channelId);
}

const gapTimers = new Map<string, TimerHandle>();

/** At most one pending gap fill per buffer. */
function scheduleGapFill(key: string): void {
  if (gapTimers.has(key)) return;
  const timer = clock.setTimeout(() => {
    gapTimers.delete(key);
    fetchNewerOnReconnect(key).then(
      (result) => {
        if (!result.success) logger.warn(`Gap fill of ${key}:`, result.error ?? result.reason);
      },
      (error: unknown) => logger.warn(`Gap fill of ${key} failed:`, error),
    );
  }, GAP_FILL_DELAY_MS);
  gapTimers.set(key, timer);
}

function missedWhileAway(key: string, inserted: boolean, own: boolean): void {
  const buffer = getBuffer(key);
  if (!inserted && !own && buffer?.ready && buffer.hasMoreAfter) scheduleGapFill(key);
}

const UNKNOWN_NAMES = new Set(['', 'Unknown User', 'Unknown']);

/** The profile fields of a sender whose name or avatar the event left out, or null. */
async function senderProfile(message: Message): Promise<Partial<Message> | null> {
  const needsName = UNKNOWN_NAMES.has(message.senderName ?? '');
  if (!message.senderId || (!needsName && message.senderAvatar)) return null;
  const user = (await getUsersByIds([message.senderId]))[message.senderId];
  if (!user) return null;
  return {
    senderName: user.name || user.username || message.senderName,
    senderAvatar: user.avatarUrl || message.senderAvatar,
    senderUsername: user.username || message.senderUsername,
    senderIsBot: false,
  };
}

/** Fills only what is still missing: a reconciled own copy keeps the names it was sent with. */
function fillMissingSender(key: string, id: string, profile: Partial<Message>): Message | null {
  const buffer = getBuffer(key);
  const current = buffer ? locate(buffer, (m) => m.id === id)?.message : undefined;
  if (!current) return null;
  const patch: Partial<Message> = {};
  if (UNKNOWN_NAMES.has(current.senderName ?? '')) {
    patch.senderName = profile.senderName;
    patch.senderUsername = current.senderUsername || profile.senderUsername;
    patch.senderIsBot = false;
  }
  if (!current.senderAvatar) patch.senderAvatar = profile.senderAvatar;
  if (Object.keys(patch).length > 0) updateRealtimeMessage(key, id, patch);
  return { ...current, ...patch };
}

function handOffLastMessage(key: string, message: Message, payload: Raw): void {
  messagePorts.get().conversations.updateConversationLastMessage(key, {
    id: message.id,
    content: message.content ?? '',
    contentPreview: text(payload.contentPreview) || (message.content ?? ''),
    createdAt: message.createdAt,
    authorId: message.senderId,
    senderId: message.senderId,
    senderName: message.senderName ?? null,
    senderAvatar: message.senderAvatar ?? null,
    messageType: message.messageType,
    callData: message.callData ?? null,
    attachments: message.attachments ?? [],
  });
}

// The message goes in at once, so a profile look-up never lets a later message overtake it; the
// looked-up fields follow.
async function directCreate(payload: Raw, ctx: RouterContext): Promise<void> {
  const key = peerOf(payload, ctx.userId);
  if (!key) return;
  const sender = text(payload.senderId);
  const own = sender === ctx.userId;
  const id =
    text(payload.id) ||
    `${sender || 'u'}-${text(payload.receiverId) || 'u'}-${clock.now()}-${makeNonce().slice(-8)}`;
  const message: Message = {
    ...(payload as unknown as Message),
    id,
    createdAt: text(payload.createdAt) || nowIso(),
    senderAvatar: text(payload.senderAvatar) || text(payload.avatarUrl) || null,
    attachments: normaliseRealtimeAttachments(payload),
  };
  const inserted = receiveRealtimeMessage(key, message, own);
  missedWhileAway(key, inserted, own);
  if (!own && messageState.activeChannelId === key) void updateReadStatus(key);
  if (!inserted) return;
  const profile = await senderProfile(message);
  const latest = profile ? fillMissingSender(key, id, profile) : message;
  if (latest && !own) handOffLastMessage(key, latest, payload);
}

function channelCreate(payload: Raw, ctx: RouterContext): void {
  const channelId = text(payload.channelId);
  if (!channelId) return;
  const author: MessageAuthor = isRecord(payload.author) ? payload.author : {};
  const own = text(payload.senderId) === ctx.userId;
  const message: Message = {
    ...(payload as unknown as Message),
    createdAt: text(payload.createdAt) || nowIso(),
    senderName: author.displayName || author.name || text(payload.senderName) || 'Unknown User',
    senderAvatar: author.avatarUrl || text(payload.senderAvatar) || text(payload.avatarUrl) || null,
    senderUsername: author.username || text(payload.senderUsername) || null,
    senderIsBot: author.isBot ?? payload.senderIsBot === true,
    attachments: normaliseRealtimeAttachments(payload),
  };
  const inserted = receiveRealtimeMessage(channelId, message, own);
  missedWhileAway(channelId, inserted, own);
  if (!own && messageState.activeChannelId === channelId) void markChannelAsRead(channelId);
}

const messageCreate: Processor = (payload, ctx) => {
  const direct = isRecord(payload) && payload.isDirect === true;
  return direct
    ? guarded('Error in DM MESSAGE_CREATE handler:', directCreate)(payload, ctx)
    : guarded('Error processing MESSAGE_CREATE:', channelCreate)(payload, ctx);
};

const isCallMessage = (payload: Raw) =>
  payload.messageType === 'call' || payload.messageType === 3 || isRecord(payload.callData) ||
  (typeof payload.callData === 'string' && payload.callData !== '');

function messageUpdate(payload: Raw, ctx: RouterContext): void {
  const id = text(payload.id);
  if (!id) return;
  const { isEdited: _isEdited, ...rest } = payload;
  const patch = isCallMessage(payload) ? rest : { ...payload, isEdited: true };
  updateRealtimeMessage(bufferKey(payload, ctx.userId), id, patch as Partial<Message>);
}

function messageDelete(payload: Raw, ctx: RouterContext): void {
  const id = text(payload.id);
  if (id) deleteRealtimeMessage(bufferKey(payload, ctx.userId), id);
}

function messageDeleteBulk(payload: Raw): void {
  const ids = Array.isArray(payload.messageIds)
    ? payload.messageIds.filter((v): v is string => typeof v === 'string')
    : [];
  if (ids.length > 0) bulkRemoveMessages(text(payload.channelId), ids);
}

function embedsUpdate(payload: Raw, ctx: RouterContext): void {
  const messageId = text(payload.messageId);
  if (!messageId) return;
  const patch: Partial<Message> = {
    embeds: Array.isArray(payload.embeds) ? (payload.embeds as Message['embeds']) : [],
  };
  if (payload.isNsfw === true) patch.isNsfw = true;
  updateRealtimeMessage(bufferKey(payload, ctx.userId), messageId, patch);
}

function reactionAdd(payload: Raw, ctx: RouterContext): void {
  const messageId = text(payload.messageId);
  const emoji = text(payload.reactionType);
  const userId = text(payload.userId);
  if (!messageId || !emoji || !userId) return;
  const name = text(payload.displayName) || text(payload.userName) || 'Unknown';
  addReaction(bufferKey(payload, ctx.userId), messageId, emoji, userId, name);
}

function reactionRemove(payload: Raw, ctx: RouterContext): void {
  const messageId = text(payload.messageId);
  const emoji = text(payload.reactionType);
  const userId = text(payload.userId);
  if (!messageId || !emoji || !userId) return;
  removeReaction(bufferKey(payload, ctx.userId), messageId, emoji, userId);
}

function reactionRemoveAll(payload: Raw): void {
  const messageId = text(payload.messageId);
  if (messageId) removeAllReactionsFromMessage(text(payload.channelId), messageId);
}

function reactionRemoveEmoji(payload: Raw): void {
  const messageId = text(payload.messageId);
  const emoji = text(payload.reactionType);
  if (messageId && emoji) removeEmojiReactionsFromMessage(text(payload.channelId), messageId, emoji);
}

function fullSync(): Promise<unknown> | undefined {
  const active = messageState.activeChannelId;
  return active === null ? undefined : fetchNewerOnReconnect(active);
}

export const messageProc: ProcessorTable = {
  MESSAGE_CREATE: messageCreate,
  MESSAGE_UPDATE: guarded('Error processing MESSAGE_UPDATE:', messageUpdate),
  MESSAGE_DELETE: guarded('Error processing MESSAGE_DELETE:', messageDelete),
  MESSAGE_DELETE_BULK: guarded('Error processing MESSAGE_DELETE_BULK:', messageDeleteBulk),
  MESSAGE_ACK: guarded('Error processing MESSAGE_ACK:', applyMessageAck),
  MESSAGE_EMBEDS_UPDATE: guarded('Error processing MESSAGE_EMBEDS_UPDATE:', embedsUpdate),
  MESSAGE_REACTION_ADD: guarded('Error processing MESSAGE_REACTION_ADD:', reactionAdd),
  MESSAGE_REACTION_REMOVE: guarded('Error processing MESSAGE_REACTION_REMOVE:', reactionRemove),
  MESSAGE_REACTION_REMOVE_ALL: guarded('Error processing MESSAGE_REACTION_REMOVE_ALL:', reactionRemoveAll),
  MESSAGE_REACTION_REMOVE_EMOJI: guarded(
    'Error processing MESSAGE_REACTION_REMOVE_EMOJI:',
    reactionRemoveEmoji,
  ),
  SESSION_FULL_SYNC: guarded('Error processing SESSION_FULL_SYNC:', fullSync),
};

/** Pending gap fills are dropped with the buffers. */
export function resetGapFills(): void {
  for (const timer of gapTimers.values()) clock.clearTimeout(timer);
  gapTimers.clear();
}
