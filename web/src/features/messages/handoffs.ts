// Stores this feature feeds that are built elsewhere. Each binds its own part; a part not bound yet
// is skipped, so nothing pretends to have happened.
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

export interface MessageHandoffs {
  /** The conversation list: a direct message from the peer arrived. */
  updateConversationLastMessage(peerId: string, message: ConversationLastMessage): void;
}

let handoffs: Partial<MessageHandoffs> = {};

export function bindMessageHandoffs(parts: Partial<MessageHandoffs>): void {
  handoffs = { ...handoffs, ...parts };
}

export function messageHandoffs(): Partial<MessageHandoffs> {
  return handoffs;
}
