// Realtime processors of the message and reaction events. Each logs its failures and never throws
// into the router.
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { makeNonce } from '../../lib/nonces';
import type { Processor, RouterContext } from '../../realtime/eventRouter';
import {
  accepted,
  guardedProcessor,
  type EventPayload,
  type Handler,
  type ProcessorTable,
} from '../../realtime/processors';
import { getUsersByIds } from '../auth';
import { applyMessageAck, markChannelAsRead } from '../servers';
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
import type { SchemaEventName } from '../../lib/records/eventSchemas';

const logger = createLogger('messageProc');

const GAP_FILL_DELAY_MS = 250;

const nowIso = () => new Date(clock.now()).toISOString();

function guarded<E extends SchemaEventName>(event: E, label: string, handler: Handler<E>): Processor {
  return guardedProcessor(event, handler, (error) => logger.error(label, error));
}

/** Where a message event names its conversation (the schemas' message fields). */
interface Place {
  channelId?: string;
  isDirect?: boolean;
  senderId?: string;
  receiverId?: string | null;
}

/** The buffer key of a direct message: the other party. */
function peerOf(payload: Place, userId: string): string {
  const sender = payload.senderId ?? '';
  return sender === userId ? (payload.receiverId ?? '') : sender;
}

/** Direct messages live under the peer's id, channel messages under the channel's. */
function bufferKey(payload: Place, userId: string): string {
  return payload.isDirect === true ? peerOf(payload, userId) : (payload.channelId ?? '');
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

function handOffLastMessage(key: string, message: Message, payload: CreatePayload): void {
  messagePorts.get().conversations.updateConversationLastMessage(key, {
    id: message.id,
    content: message.content ?? '',
    contentPreview: payload.contentPreview || (message.content ?? ''),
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

type CreatePayload = EventPayload<'MESSAGE_CREATE'>;

// The message goes in at once, so a profile look-up never lets a later message overtake it; the
// looked-up fields follow.
async function directCreate(payload: CreatePayload, ctx: RouterContext): Promise<void> {
  const key = peerOf(payload, ctx.userId);
  if (!key) return;
  const sender = payload.senderId ?? '';
  const own = sender === ctx.userId;
  const id =
    payload.id ||
    `${sender || 'u'}-${payload.receiverId || 'u'}-${clock.now()}-${makeNonce().slice(-8)}`;
  const message: Message = {
    ...(payload as unknown as Message),
    id,
    createdAt: payload.createdAt || nowIso(),
    senderAvatar: payload.senderAvatar || payload.avatarUrl || null,
    attachments: normaliseRealtimeAttachments(payload),
  };
  const inserted = receiveRealtimeMessage(key, message, own);
  missedWhileAway(key, inserted, own);
  if (!own && messageState.activeChannelId === key) void updateReadStatus(key);
  // The user's own message (its echo reconciles the optimistic copy) names the user, not the peer.
  if (own) {
    handOffLastMessage(key, { ...message, senderName: undefined, senderAvatar: null }, payload);
    return;
  }
  if (!inserted) return;
  const profile = await senderProfile(message);
  const latest = profile ? fillMissingSender(key, id, profile) : message;
  if (latest) handOffLastMessage(key, latest, payload);
}

/** A channel message: its schema asks for the id and the channel. */
function channelCreate(payload: CreatePayload & { channelId: string }, ctx: RouterContext): void {
  const { channelId } = payload;
  const author: MessageAuthor = payload.author ?? {};
  const own = payload.senderId === ctx.userId;
  const message: Message = {
    ...(payload as unknown as Message),
    createdAt: payload.createdAt || nowIso(),
    senderName: author.displayName || author.name || payload.senderName || 'Unknown User',
    senderAvatar: author.avatarUrl || payload.senderAvatar || payload.avatarUrl || null,
    senderUsername: author.username || payload.senderUsername || null,
    senderIsBot: author.isBot ?? payload.senderIsBot === true,
    attachments: normaliseRealtimeAttachments(payload),
  };
  const inserted = receiveRealtimeMessage(channelId, message, own);
  missedWhileAway(channelId, inserted, own);
  if (!own && messageState.activeChannelId === channelId) void markChannelAsRead(channelId);
}

const directMessageCreate = guarded('MESSAGE_CREATE', 'Error in DM MESSAGE_CREATE handler:', directCreate);
const channelMessageCreate = guarded('MESSAGE_CREATE', 'Error processing MESSAGE_CREATE:', (payload, ctx) =>
  channelCreate(payload as CreatePayload & { channelId: string }, ctx),
);

const messageCreate = accepted('MESSAGE_CREATE', (payload, ctx) =>
  payload.isDirect === true ? directMessageCreate(payload, ctx) : channelMessageCreate(payload, ctx),
);

const isCallMessage = (payload: EventPayload<'MESSAGE_UPDATE'>) =>
  payload.messageType === 'call' || payload.messageType === 3 || !!payload.callData;

function messageUpdate(payload: EventPayload<'MESSAGE_UPDATE'>, ctx: RouterContext): void {
  const { isEdited: _isEdited, ...rest } = payload;
  const patch = isCallMessage(payload) ? rest : { ...payload, isEdited: true };
  updateRealtimeMessage(bufferKey(payload, ctx.userId), payload.id, patch as Partial<Message>);
}

function messageDelete(payload: EventPayload<'MESSAGE_DELETE'>, ctx: RouterContext): void {
  deleteRealtimeMessage(bufferKey(payload, ctx.userId), payload.id);
}

function messageDeleteBulk({ channelId, messageIds }: EventPayload<'MESSAGE_DELETE_BULK'>): void {
  if (messageIds.length > 0) bulkRemoveMessages(channelId, messageIds);
}

function embedsUpdate(payload: EventPayload<'MESSAGE_EMBEDS_UPDATE'>, ctx: RouterContext): void {
  const patch: Partial<Message> = { embeds: payload.embeds ?? [] };
  if (payload.isNsfw === true) patch.isNsfw = true;
  updateRealtimeMessage(bufferKey(payload, ctx.userId), payload.messageId, patch);
}

function reactionAdd(payload: EventPayload<'MESSAGE_REACTION_ADD'>, ctx: RouterContext): void {
  const { messageId, reactionType, userId } = payload;
  const name = payload.displayName || payload.userName || 'Unknown';
  addReaction(bufferKey(payload, ctx.userId), messageId, reactionType, userId, name);
}

function reactionRemove(payload: EventPayload<'MESSAGE_REACTION_REMOVE'>, ctx: RouterContext): void {
  const { messageId, reactionType, userId } = payload;
  removeReaction(bufferKey(payload, ctx.userId), messageId, reactionType, userId);
}

function reactionRemoveAll({ channelId, messageId }: EventPayload<'MESSAGE_REACTION_REMOVE_ALL'>): void {
  removeAllReactionsFromMessage(channelId, messageId);
}

function reactionRemoveEmoji(payload: EventPayload<'MESSAGE_REACTION_REMOVE_EMOJI'>): void {
  removeEmojiReactionsFromMessage(payload.channelId, payload.messageId, payload.reactionType);
}

function fullSync(): Promise<unknown> | undefined {
  const active = messageState.activeChannelId;
  return active === null ? undefined : fetchNewerOnReconnect(active);
}

/** A processor that logs its failures as "Error processing <event>:". */
const processing = <E extends SchemaEventName>(event: E, handler: Handler<E>) =>
  guarded(event, `Error processing ${event}:`, handler);

export const messageProc: ProcessorTable = {
  MESSAGE_CREATE: messageCreate,
  MESSAGE_UPDATE: processing('MESSAGE_UPDATE', messageUpdate),
  MESSAGE_DELETE: processing('MESSAGE_DELETE', messageDelete),
  MESSAGE_DELETE_BULK: processing('MESSAGE_DELETE_BULK', messageDeleteBulk),
  MESSAGE_ACK: processing('MESSAGE_ACK', applyMessageAck),
  MESSAGE_EMBEDS_UPDATE: processing('MESSAGE_EMBEDS_UPDATE', embedsUpdate),
  MESSAGE_REACTION_ADD: processing('MESSAGE_REACTION_ADD', reactionAdd),
  MESSAGE_REACTION_REMOVE: processing('MESSAGE_REACTION_REMOVE', reactionRemove),
  MESSAGE_REACTION_REMOVE_ALL: processing('MESSAGE_REACTION_REMOVE_ALL', reactionRemoveAll),
  MESSAGE_REACTION_REMOVE_EMOJI: processing('MESSAGE_REACTION_REMOVE_EMOJI', reactionRemoveEmoji),
  SESSION_FULL_SYNC: processing('SESSION_FULL_SYNC', fullSync),
};

/** Pending gap fills are dropped with the buffers. */
export function resetGapFills(): void {
  for (const timer of gapTimers.values()) clock.clearTimeout(timer);
  gapTimers.clear();
}
