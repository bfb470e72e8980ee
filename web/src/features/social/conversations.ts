// The direct conversation list: loaded a page at a time and kept current by every direct message,
// the user's own included, so a first message shows in both users' lists.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { isRecord, text } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import { errorText, type Result } from '../../lib/result';
import { authState } from '../auth';
import { removeBuffer, type Attachment, type CallData } from '../messages';
import { clearDmUnreadCount } from '../servers';
import { toConversation, type DmConversation } from './records';
import { friendState } from './state';

const logger = createLogger('conversations');

/** What the conversation list reads of a direct message. */
export interface LastMessage {
  id: string;
  content?: string | null;
  contentPreview?: string | null;
  createdAt?: string | null;
  authorId?: string | null;
  senderId?: string | null;
  senderName?: string | null;
  senderAvatar?: string | null;
  messageType?: unknown;
  callData?: CallData | string | null;
  attachments?: readonly Attachment[];
}

/** The cached DM list a deletion invalidates. */
export interface RequestCache {
  invalidateQueries(filter: { queryKey: readonly unknown[] }): unknown;
}

export async function getConversations(page = 1, limit = 20, reset = false): Promise<Result> {
  if (reset) {
    friendState.conversations = [];
    friendState.conversationsPagination = { page: 1, limit, total: 0, hasMore: true };
    page = 1;
  }
  const self = authState.user?.$id ?? null;
  friendState.conversationsLoading = true;
  try {
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.DM_CONVERSATIONS}?page=${page}&limit=${limit}`);
    if ((authState.user?.$id ?? null) !== self) return { success: false, error: 'Request aborted' };
    const received = (Array.isArray(answer.conversations) ? answer.conversations : []).map(toConversation);
    const number = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
    const answeredPage = number(answer.page, page);
    const answeredLimit = number(answer.limit, limit);
    const total = number(answer.total, received.length);
    friendState.conversations = answeredPage === 1 ? received : [...friendState.conversations, ...received];
    friendState.conversationsPagination = {
      page: answeredPage,
      limit: answeredLimit,
      total,
      hasMore: received.length === limit && answeredPage * answeredLimit < total,
    };
    return { success: true };
  } catch (error) {
    logger.warn('Failed to load conversations:', error);
    return { success: false, error: errorText(error, 'Failed to load conversations') };
  } finally {
    friendState.conversationsLoading = false;
  }
}

function callPreview(callData: CallData | string | null | undefined): string {
  const data = isRecord(callData) ? callData : {};
  const status = text(data.status);
  if (status === 'missed' || status === 'unanswered') return 'Missed voice call';
  if (status === 'declined') return 'Declined voice call';
  if (status === 'cancelled') return 'Cancelled voice call';
  const duration = typeof data.duration === 'number' ? Math.floor(data.duration) : 0;
  if (duration > 0) return `Voice call — ${Math.floor(duration / 60)}m ${duration % 60}s`;
  return 'Voice call';
}

function attachmentPreview(attachments: readonly Attachment[]): string {
  if (attachments.length > 1) return `${attachments.length} attachments`;
  const first = attachments[0] as Record<string, unknown> | undefined;
  if (!first) return '';
  const type = (text(first.contentType) || text(first.fileType)).toLowerCase();
  if (type.startsWith('image/gif') || type === 'gif') return 'GIF';
  if (type.startsWith('image/')) return 'Image';
  if (type.startsWith('video/')) return 'Video';
  if (type.startsWith('audio/')) return 'Audio';
  return text(first.filename) || 'Attachment';
}

const isCall = (message: LastMessage) =>
  message.messageType === 'call' || message.messageType === 3 || Boolean(message.callData);

/** The list's preview of a message. */
export function previewOf(message: LastMessage): string {
  const written = [message.contentPreview, message.content].find((value) => typeof value === 'string' && value.trim() !== '');
  if (written) return written;
  if (isCall(message)) return callPreview(message.callData);
  return attachmentPreview(message.attachments ?? []);
}

async function fillPeer(peerId: string): Promise<void> {
  try {
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.USER_PROFILE}/${pathSegment(peerId)}`);
    const user = isRecord(answer.user) ? answer.user : answer;
    const name = text(user.name);
    const username = text(user.username);
    if (!name && !username) return;
    friendState.conversations = friendState.conversations.map((entry) =>
      entry.otherUserId === peerId
        ? { ...entry, otherUser: { ...entry.otherUser, name: name || username, username, avatarUrl: text(user.avatarUrl) || entry.otherUser.avatarUrl } }
        : entry,
    );
  } catch (error) {
    logger.warn('Could not load the profile of a new conversation:', error);
  }
}

export function updateConversationLastMessage(peerId: string, message: LastMessage): void {
  if (!peerId) return;
  const fields = {
    lastMessageAt: message.createdAt || new Date().toISOString(),
    lastMessageId: message.id,
    lastMessageContent: previewOf(message),
    lastMessageAuthorId: message.authorId || message.senderId || null,
  };
  const known = friendState.conversations.find((entry) => entry.otherUserId === peerId);
  const others = friendState.conversations.filter((entry) => entry.otherUserId !== peerId);
  if (known) {
    friendState.conversations = [{ ...known, ...fields }, ...others];
    return;
  }
  const senderName = message.senderName || '';
  const created: DmConversation = {
    id: peerId,
    otherUserId: peerId,
    otherUser: { id: peerId, name: senderName || 'User', username: '', avatarUrl: message.senderAvatar || '', isOnline: false },
    ...fields,
  };
  friendState.conversations = [created, ...others];
  if (!senderName) void fillPeer(peerId);
}

export function applyDmConversationDeletion(peerId: string, requestCache: RequestCache | null): void {
  friendState.conversations = friendState.conversations.filter((entry) => entry.otherUserId !== peerId);
  clearDmUnreadCount(peerId);
  removeBuffer(peerId);
  void requestCache?.invalidateQueries({ queryKey: ['dm-conversations'] });
}

export async function deleteDmConversation(peerId: string, requestCache: RequestCache | null): Promise<Result> {
  try {
    await apiFetch(API_ENDPOINTS.DM_DELETE_CONVERSATION(peerId), { method: 'DELETE' });
    applyDmConversationDeletion(peerId, requestCache);
    return { success: true };
  } catch (error) {
    return { success: false, error: errorText(error, 'Failed to delete conversation') };
  }
}
