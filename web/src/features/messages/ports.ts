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

export interface MessagePorts {
  /** The conversation list: a direct message from the peer arrived. */
  conversations: {
    updateConversationLastMessage(peerId: string, message: ConversationLastMessage): void;
  };
}

export const messagePorts = definePort<MessagePorts>('Message store ports');
