// The actions on one message that are not edits of it: copying, its link, marking the channel
// unread from it, local embed suppression, and the hand-offs to pins, saving, forwarding and
// reports.
import { t } from '@lingui/core/macro';
import { toast } from '../../../components/Toast';
import { apiFetch } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { isDesktopShell } from '../../../lib/bridge';
import { config } from '../../../lib/config';
import { createLogger } from '../../../lib/logger';
import { pathSegment } from '../../../lib/paths';
import { setManualUnread } from '../../servers';
import { messagePorts } from '../ports';
import { getBuffer } from '../state';
import type { Message } from '../types';

const logger = createLogger('MessageActions');

/** Where a message is: its conversation key (a direct conversation's is the peer's id). */
export interface MessagePlace {
  channelId: string;
  serverId: string | null;
  isDM: boolean;
}

async function copy(text: string, done: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    toast.success(done);
    return true;
  } catch (error) {
    logger.error('Failed to copy:', error);
    toast.error(t`Couldn't copy to the clipboard`);
    return false;
  }
}

export function copyMessageText(message: Message): Promise<boolean> {
  return copy(message.content, t`Copied to clipboard`);
}

/** Inside the shell the page's own origin is the app scheme, which no one else can open. */
function linkBase(): string {
  return isDesktopShell ? config.appUrl : window.location.origin;
}

export function messageLink(message: Pick<Message, 'id'>, place: MessagePlace): string {
  const query = `?msg=${encodeURIComponent(message.id)}`;
  const channel = pathSegment(place.channelId);
  if (place.isDM) return `${linkBase()}/dm/${channel}${query}`;
  return `${linkBase()}/servers/${pathSegment(place.serverId ?? '')}/channels/${channel}${query}`;
}

export function copyMessageLink(message: Message, place: MessagePlace): Promise<boolean> {
  return copy(messageLink(message, place), t`Link copied`);
}

/** The read point a mark-unread sends: the message before the chosen one when the window has it. */
export function unreadPoint(
  message: Pick<Message, 'id'>,
  key: string,
): { messageId: string; beforeMessage: boolean } {
  const buffer = getBuffer(key);
  if (!buffer) return { messageId: message.id, beforeMessage: false };
  const index = buffer._idSet.has(message.id)
    ? buffer.messages.findIndex((entry) => entry.id === message.id)
    : -1;
  const before = index > 0 ? buffer.messages[index - 1] : undefined;
  return before ? { messageId: before.id, beforeMessage: false } : { messageId: message.id, beforeMessage: true };
}

/** Marks the conversation unread from this message; the counts follow from the gateway's ack. */
export async function markMessageUnread(message: Message, place: MessagePlace): Promise<void> {
  setManualUnread(place.channelId, true);
  const body = {
    channelId: place.channelId,
    ...unreadPoint(message, place.channelId),
    serverId: place.serverId,
    isDm: place.isDM,
    manual: true,
  };
  try {
    await apiFetch(API_ENDPOINTS.UNREAD_ACK, { method: 'POST', body });
  } catch (error) {
    logger.warn('Marking the message unread failed:', error);
  }
}

export function isMessageSaved(messageId: string): boolean {
  return messagePorts.get().saved.isSaved(messageId);
}

export function toggleSaved(message: Message): void {
  const saved = messagePorts.get().saved;
  if (saved.isSaved(message.id)) return saved.unsave(message.id);
  saved.save({
    id: message.id,
    channelId: message.channelId,
    serverId: message.serverId ?? null,
    content: message.content,
    authorId: message.senderId,
    authorName: message.senderName ?? message.author?.displayName ?? '',
    authorAvatar: message.senderAvatar ?? null,
  });
}

export function togglePin(message: Message, pinned: boolean): void {
  messagePorts.get().pins.togglePin(message, pinned);
}

export function forwardMessage(message: Message): void {
  messagePorts.get().forwarding.openForward(message);
}

export function reportMessage(message: Message): void {
  messagePorts.get().reports.openReport(message);
}
