// What the message buffers need of stores built later; compose() fills every entry.
import { definePort } from '../../lib/port';
import type { Attachment, CallData, Message } from './types';

/** What the conversation list shows of a direct conversation's newest message. */
export interface ConversationLastMessage {
  id: string;
  content: string;
  contentPreview: string;
  createdAt: string;
  authorId: string;
  senderId: string;
  senderName: string | null;
  senderAvatar: string | null;
  messageType: Message['messageType'];
  callData: CallData | string | null;
  attachments: Attachment[];
}

/** What saving keeps of a message. */
export interface SavedMessageRecord {
  id: string;
  channelId: string;
  serverId: string | null;
  content: string;
  authorId: string;
  authorName: string;
  authorAvatar: string | null;
}

export interface MessagePorts {
  /** The conversation list: a direct message from the peer arrived. */
  conversations: {
    updateConversationLastMessage(peerId: string, message: ConversationLastMessage): void;
  };
  /** Pinned messages of a channel. */
  pins: { togglePin(message: Message, pinned: boolean): void };
  /** The user's saved messages. */
  saved: {
    isSaved(messageId: string): boolean;
    save(record: SavedMessageRecord): void;
    unsave(messageId: string): void;
  };
  /** The forward dialog. */
  forwarding: { openForward(message: Message): void };
  /** The report dialog. */
  reports: { openReport(message: Message): void };
  /** Profile cards: by user id at the pointer, or looked up by a mentioned user name. */
  profiles: {
    showProfileCard(userId: string, anchor: { x: number; y: number } | null): void;
    showProfileByName(username: string, anchor: { x: number; y: number } | null): void;
  };
}

export const messagePorts = definePort<MessagePorts>('Message store ports');
