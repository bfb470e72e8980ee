// The message record every message view reads, the buffers that hold a bounded window of each
// conversation, and the send queue's records.
import type { PendingNonces } from '../../lib/nonces';

export const FETCH_PAGE_SIZE = 50;
export const MAX_VISIBLE = 200;
export const MAX_BUFFER = 150;
export const LRU_MAX_CHANNELS = 50;
export const MAX_CONCURRENT_SENDS = 5;
export const SEND_MAX_RETRIES = 3;

/** A history message with stored file ids: one per id until the file is resolved. */
export interface PlaceholderAttachment {
  fileId: string;
  filename: string;
  fileSize: 0;
  mimeType: 'placeholder';
  url: null;
  isPlaceholder: true;
}

/** A realtime message's attachment. */
export interface AddressAttachment {
  url: string;
  filename: string;
  size: number;
  contentType?: string;
  fileType?: string;
}

/** A history message's attachment as the server stores it. */
export interface ServerAttachment {
  id?: string;
  url?: string | null;
  filename?: string;
  fileSize?: number;
  mimeType?: string;
  [key: string]: unknown;
}

export type Attachment = PlaceholderAttachment | AddressAttachment | ServerAttachment;

/** A link preview; its fields belong to the embed views. */
export type Embed = Record<string, unknown>;

export interface MessageAuthor {
  displayName?: string | null;
  name?: string | null;
  username?: string | null;
  avatarUrl?: string | null;
  isBot?: boolean;
  serverTag?: string | null;
  serverTagColor?: string | null;
  serverTagEmoji?: string | null;
}

export interface ReactionUser {
  userId: string;
  userName: string;
}

export interface ReplySnapshot {
  senderId?: string;
  senderName?: string;
  senderAvatar?: string | null;
  avatarUrl?: string | null;
  content?: string;
  attachmentCount?: number;
  firstAttachment?: { filename?: string; url?: string; contentType?: string } | null;
  [key: string]: unknown;
}

export interface ForwardSource {
  authorName?: string;
  channelId?: string;
  channelName?: string;
  serverId?: string | null;
  serverName?: string | null;
  messageId?: string;
}

export interface CallData {
  callId?: string;
  status?: string;
  duration?: number;
  initiatorId?: string;
}

export type MessageStatus = 'sending' | 'failed';

export interface Message {
  id: string;
  channelId: string;
  serverId?: string | null;
  isDirect?: boolean;
  receiverId?: string | null;
  senderId: string;
  senderName?: string | null;
  senderUsername?: string | null;
  senderAvatar?: string | null;
  senderIsBot?: boolean;
  senderServerTag?: string | null;
  senderServerTagColor?: string | null;
  senderServerTagEmoji?: string | null;
  author?: MessageAuthor;
  content: string;
  createdAt: string;
  timestamp?: string;
  updatedAt?: string;
  isEdited?: boolean;
  editedAt?: string;
  replyToId?: string | null;
  replySnapshot?: ReplySnapshot | string | null;
  forwardedFrom?: ForwardSource;
  messageType?: number | string;
  callData?: CallData | string | null;
  systemMessageData?: Record<string, unknown>;
  mentions?: { id: string; username?: string; name?: string }[];
  attachments?: Attachment[];
  attachmentIds?: string[];
  embeds?: Embed[];
  flags?: number;
  isNsfw?: boolean;
  spamFlagged?: boolean;
  reactions?: Record<string, ReactionUser[]>;
  stickerItems?: unknown[];
  stickerIds?: string[];
  externalStickers?: unknown[];
  nonce?: string;

  _optimistic?: boolean;
  _tempId?: string;
  _nonce?: string;
  _status?: MessageStatus;
  _errorMessage?: string;
  _errorType?: string;
  _editing?: boolean;
  _originalAttachmentUrls?: string[];
  /**
   * Ordering time when it differs from createdAt: a reconciled copy keeps its place while
   * createdAt holds the server's time, which is what paging cursors are taken from.
   */
  _sortAt?: string;
}

export interface SideBuffer {
  /** Changed in place by the store; whoever keeps it copies it. */
  messages: Message[];
  /** The cursor at the far edge of the side buffer, for the page beyond it. */
  cursor: string | null;
  hasMore: boolean;
}

export interface ChannelBuffer {
  /** Changed in place by the store; whoever keeps it copies it. */
  messages: Message[];
  olderBuffer: SideBuffer;
  newerBuffer: SideBuffer;
  _idSet: Set<string>;
  beforeCursor: string | null;
  afterCursor: string | null;
  hasMoreBefore: boolean;
  hasMoreAfter: boolean;
  ready: boolean;
  isDM: boolean;
  isLoadingInitial: boolean;
  isLoadingOlder: boolean;
  isLoadingNewer: boolean;
  fetchError: string | null;
  pendingNonces: PendingNonces;
  gapCount: number;
  lastAccessTime: number;
  version: number;
}

export interface ScrollPosition {
  scrollOffset: number;
  isAtBottom: boolean;
  scrollSize: number;
}

export type Segment = 'visible' | 'olderBuffer' | 'newerBuffer';

export interface SegmentHit {
  segment: Segment;
  index: number;
}

/** One normalised history answer; flags the server left out are null. */
export interface HistoryPage {
  messages: Message[];
  /** The server sent a full page (FETCH_PAGE_SIZE records or more). */
  full: boolean;
  hasMore: boolean | null;
  hasMoreBefore: boolean | null;
  hasMoreAfter: boolean | null;
  before_ts: string | null;
  after_ts: string | null;
}

/** What every history call resolves to; none throws. */
export interface HistoryResult {
  success: boolean;
  messages?: readonly Message[];
  fromBuffer?: boolean;
  targetMessageFound?: boolean;
  error?: string;
  reason?: string;
}

export interface SendPayload {
  content?: string;
  channelId?: string | null;
  serverId?: string | null;
  isDirect?: boolean;
  receiverId?: string | null;
  replyToId?: string | null;
  senderId?: string;
  senderName?: string;
  timestamp?: string;
  stickerIds?: string[];
  externalStickers?: unknown[];
  suppressNotifications?: boolean;
  [key: string]: unknown;
}

export interface SendQueueItem {
  nonce: string;
  channelId: string;
  payload: SendPayload & { nonce: string; attachmentIds?: string[] };
  retries: number;
  maxRetries: number;
  backoffMs: number;
}

export type SendResult =
  | { success: true; message: Message }
  | { success: false; error: string; type?: string; retryAfter?: number };
