// History answers and realtime messages arrive in the server's shapes; these build the records the
// buffers keep. Each builds new records and leaves its input untouched.
import {
  FETCH_PAGE_SIZE,
  type AddressAttachment,
  type Attachment,
  type HistoryPage,
  type Message,
  type MessageAuthor,
  type PlaceholderAttachment,
} from './types';
import { isRecord, textList, type Raw } from '../../lib/guards';

const textOr = (value: unknown, fallback: string): string =>
  typeof value === 'string' && value !== '' ? value : fallback;

const textOrNull = (value: unknown): string | null =>
  typeof value === 'string' && value !== '' ? value : null;

const flag = (value: unknown): boolean | null => (typeof value === 'boolean' ? value : null);

/** One placeholder per stored file id (history messages and optimistic copies). */
export function attachmentPlaceholders(ids: readonly string[]): PlaceholderAttachment[] {
  return ids.map((fileId, index) => ({
    fileId,
    filename: `Attachment ${index + 1}`,
    fileSize: 0,
    mimeType: 'placeholder',
    url: null,
    isPlaceholder: true,
  }));
}

/** A history message: sender fields from `author` first, placeholders for stored file ids. */
function normaliseHistoryMessage(raw: Raw): Message {
  const author: MessageAuthor = isRecord(raw.author) ? raw.author : {};
  const ids = textList(raw.attachmentIds);
  const message = { ...raw } as unknown as Message;
  message.senderName = textOr(author.displayName, textOr(author.name, textOr(raw.senderName, 'Unknown User')));
  message.senderUsername = textOrNull(author.username) ?? textOrNull(raw.senderUsername);
  message.senderAvatar = textOrNull(author.avatarUrl) ?? textOrNull(raw.senderAvatar);
  message.senderServerTag = textOrNull(author.serverTag) ?? textOrNull(raw.senderServerTag);
  message.senderServerTagColor =
    textOrNull(author.serverTagColor) ?? textOrNull(raw.senderServerTagColor);
  message.senderServerTagEmoji =
    textOrNull(author.serverTagEmoji) ?? textOrNull(raw.senderServerTagEmoji);
  message.senderIsBot = author.isBot === true || raw.senderIsBot === true;
  if (ids.length > 0) message.attachments = attachmentPlaceholders(ids);
  return message;
}

const usable = (raw: unknown): raw is Raw => isRecord(raw) && typeof raw.id === 'string' && raw.id !== '';

/** A history answer as the server sent it. */
export function normaliseHistoryPage(answer: unknown): HistoryPage {
  const body = isRecord(answer) ? answer : {};
  const list = Array.isArray(body.messages) ? body.messages : [];
  const messages = list.filter(usable).map(normaliseHistoryMessage);
  return {
    messages,
    full: list.length >= FETCH_PAGE_SIZE,
    hasMore: flag(body.hasMore),
    hasMoreBefore: flag(body.hasMoreBefore),
    hasMoreAfter: flag(body.hasMoreAfter),
    before_ts: textOrNull(body.before_ts),
    after_ts: textOrNull(body.after_ts),
  };
}

function lastSegment(address: string): string {
  const path = address.split(/[?#]/, 1)[0] ?? '';
  return path.split('/').filter(Boolean).at(-1) ?? 'File';
}

/** Attachments of a realtime message: address records, from the list or else from the ids. */
export function normaliseRealtimeAttachments(raw: Raw): Attachment[] {
  if (Array.isArray(raw.attachments) && raw.attachments.length > 0) {
    return raw.attachments.filter(isRecord).map(
      (a): AddressAttachment => ({
        url: textOr(a.url, ''),
        filename: textOr(a.filename, 'File'),
        size: typeof a.size === 'number' ? a.size : 0,
        contentType: textOr(a.contentType, ''),
        fileType: textOr(a.fileType, ''),
      }),
    );
  }
  return textList(raw.attachmentIds).map((id) => ({
    url: id,
    filename: id.startsWith('http') ? lastSegment(id) : 'File',
    size: 0,
  }));
}

/** Whether more exist beyond a page: the server's flag, else a full page means more. */
export function pageHasMore(page: HistoryPage): boolean {
  return page.hasMore ?? page.full;
}
