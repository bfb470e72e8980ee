// Messages of channels and direct conversations, worked on in memory; the changes since the last
// write are kept for the database (see db/persist.ts). Each conversation is kept ascending by
// (createdAt, id), and no two of its messages share a millisecond, so a time cursor alone pages
// it without holes or duplicates.
import type { SendFault } from './faults';

export interface Reaction {
  userId: string;
  userName: string;
}

export interface MessageAuthor {
  displayName: string;
  name: string;
  username: string;
  avatarUrl: string | null;
  isBot: boolean;
}

export interface MessageRecord {
  id: string;
  /** The channel id, or the conversation value of a direct message (see `directKey`). */
  channelId: string;
  serverId: string | null;
  isDirect: boolean;
  receiverId: string | null;
  senderId: string;
  senderName: string;
  senderUsername: string;
  senderAvatar: string | null;
  author: MessageAuthor;
  content: string;
  createdAt: string;
  updatedAt: string;
  isEdited: boolean;
  editedAt: string | null;
  replyToId: string | null;
  /** 0 plain, 19 reply; system and call rows carry their number or "system" / "call". */
  messageType: number | string;
  systemMessageData?: Record<string, unknown>;
  callData?: Record<string, unknown>;
  mentions: unknown[];
  attachments: unknown[];
  attachmentIds: string[];
  embeds: unknown[];
  flags: number;
  reactions: Record<string, Reaction[]>;
  stickerIds: string[];
  externalStickers: unknown[];
  nonce: string | null;
  suppressNotifications?: boolean;
  isPinned?: boolean;
  forwardedFrom?: Record<string, unknown>;
}

interface Conversation {
  messages: MessageRecord[];
  /** Milliseconds already given to a message of this conversation, deleted ones included. */
  used: Set<number>;
  latest: number;
}

/** The conversation value of the direct messages between two users, the same from both sides. */
export function directKey(a: string, b: string): string {
  return a < b ? `dm_${a}_${b}` : `dm_${b}_${a}`;
}

export function compareMessages(a: MessageRecord, b: MessageRecord): number {
  const byTime = Date.parse(a.createdAt) - Date.parse(b.createdAt);
  if (byTime !== 0) return byTime;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

const nonceKey = (senderId: string, nonce: string) => `${senderId}\n${nonce}`;

export class MessageStore {
  private readonly conversations = new Map<string, Conversation>();
  private readonly byId = new Map<string, MessageRecord>();
  private readonly nonces = new Map<string, string>();
  /** Message id to its record as changed since the last write, or null when removed. */
  private changes = new Map<string, MessageRecord | null>();
  sendFaults: SendFault[] = [];

  /** Replaces every message with these, which count as written. */
  load(records: readonly MessageRecord[]): void {
    this.conversations.clear();
    this.byId.clear();
    this.nonces.clear();
    this.add(records);
    for (const record of records) {
      this.take(this.conversation(record.channelId), Date.parse(record.createdAt));
    }
    this.changes.clear();
  }

  /** A record changed in place, to be written. */
  touch(record: MessageRecord): void {
    this.changes.set(record.id, record);
  }

  takeChanges(): Map<string, MessageRecord | null> {
    const taken = this.changes;
    this.changes = new Map();
    return taken;
  }

  private conversation(key: string): Conversation {
    let found = this.conversations.get(key);
    if (!found) {
      found = { messages: [], used: new Set(), latest: -Infinity };
      this.conversations.set(key, found);
    }
    return found;
  }

  private take(conversation: Conversation, ms: number): string {
    conversation.used.add(ms);
    conversation.latest = Math.max(conversation.latest, ms);
    return new Date(ms).toISOString();
  }

  /** A creation time after every one of the conversation: now, or 1 ms past the latest. */
  nextTime(key: string, nowMs: number): string {
    const conversation = this.conversation(key);
    return this.take(conversation, Math.max(nowMs, conversation.latest + 1));
  }

  /** A creation time near `ms` that no message of the conversation has, moving back if taken. */
  pastTime(key: string, ms: number): string {
    const conversation = this.conversation(key);
    let free = ms;
    while (conversation.used.has(free)) free -= 1;
    return this.take(conversation, free);
  }

  /** The keys of the direct conversations between `userId` and someone, with their peer. */
  directOf(userId: string): { key: string; peerId: string }[] {
    const found: { key: string; peerId: string }[] = [];
    for (const key of this.conversations.keys()) {
      const [kind, a, b] = key.split('_');
      if (kind === 'dm' && (a === userId || b === userId)) found.push({ key, peerId: a === userId ? b! : a! });
    }
    return found;
  }

  /** Ascending by (createdAt, id). */
  list(key: string): readonly MessageRecord[] {
    return this.conversations.get(key)?.messages ?? [];
  }

  get(id: string): MessageRecord | undefined {
    return this.byId.get(id);
  }

  bySenderNonce(senderId: string, nonce: string): MessageRecord | undefined {
    const id = this.nonces.get(nonceKey(senderId, nonce));
    return id === undefined ? undefined : this.byId.get(id);
  }

  /** Adds messages whose createdAt came from `nextTime` or `pastTime` of their conversation. */
  add(records: readonly MessageRecord[]): void {
    const touched = new Set<Conversation>();
    for (const record of records) {
      const conversation = this.conversation(record.channelId);
      const last = conversation.messages.at(-1);
      conversation.messages.push(record);
      if (last && compareMessages(last, record) > 0) touched.add(conversation);
      this.byId.set(record.id, record);
      this.changes.set(record.id, record);
      if (record.nonce !== null) {
        this.nonces.set(nonceKey(record.senderId, record.nonce), record.id);
      }
    }
    for (const conversation of touched) conversation.messages.sort(compareMessages);
  }

  remove(record: MessageRecord): void {
    const conversation = this.conversations.get(record.channelId);
    if (conversation) conversation.messages = conversation.messages.filter((m) => m !== record);
    this.byId.delete(record.id);
    this.changes.set(record.id, null);
    if (record.nonce !== null) this.nonces.delete(nonceKey(record.senderId, record.nonce));
  }
}
