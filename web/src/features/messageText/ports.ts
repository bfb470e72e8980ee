// What the renderer needs of stores built later; compose() fills every entry.
import { definePort } from '../../lib/port';

/** A server's custom emoji. */
export interface CustomEmoji {
  id: string;
  name: string;
  url: string;
}

export interface MessageTextPorts {
  /** Every server's emoji lists, searched in order. */
  emoji: {
    byId(id: string): CustomEmoji | null;
    byName(name: string): CustomEmoji | null;
  };
}

export const messageTextPorts = definePort<MessageTextPorts>('Message text ports');
