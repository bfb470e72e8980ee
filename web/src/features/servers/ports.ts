// What the server store needs of stores it may not import: the message buffers, which import this
// store, and stores of features built later. compose() fills every entry; an entry whose store is
// not built yet says so there.
import type { Channel } from '../../lib/records/types';
import { definePort } from '../../lib/port';

export interface SenderFields {
  senderName?: string;
  senderAvatar?: string;
  senderServerTag?: string | null;
  senderServerTagColor?: string | null;
  senderServerTagEmoji?: string | null;
}

export interface TagFields {
  serverTag?: string;
  serverTagColor?: string;
  serverTagEmoji?: string;
}

/** The message buffers. */
export interface MessageBufferPort {
  /** The newest message id of a channel, or null when nothing is loaded. */
  lastMessageId(channelId: string): string | null;
  /** The active conversation (channel id or peer id). */
  activeChannelId(): string | null;
  /** Messages after the given one in the loaded buffer, or null when it is not loaded. */
  countAfter(channelId: string, messageId: string): number | null;
  /**
   * Rewrites the loaded messages of a user in a server (fields computed per message from its
   * author name) and raises the buffer versions.
   */
  updateSenderFields(
    serverId: string,
    userId: string,
    fields: (message: { senderName?: string; authorName?: string }) => SenderFields,
  ): void;
  updateSenderTag(serverId: string, tagId: string, fields: TagFields): void;
}

export interface CurrentCall {
  callId: string | null;
  channelId: string | null;
}

/** The call and voice state. */
export interface CallPort {
  currentCall(): CurrentCall | null;
  leaveCall(): void;
  joinChannelCall(channel: Channel): void;
  /** A user leaving the current call's participant list. */
  removeCallParticipant(userId: string): void;
  /** The voice state's nickname of a user in a server. */
  setVoiceNickname(serverId: string, userId: string, nickname: string): void;
}

export interface ServerPorts {
  messages: MessageBufferPort;
  calls: CallPort;
  notificationPrefs: {
    setUserPrefsFromBulk(prefs: unknown): void;
    setAdminDefaultsFromBulk(defaults: Record<string, unknown>): void;
  };
  notes: { loadNotes(notes: unknown): void };
  keyBindings: { hydrateKeybinds(keybinds: unknown): void };
  customisation: {
    setCustomizationsFromBulk(customizations: Record<string, unknown>): void;
    setCustomization(serverId: string, customization: unknown): void;
  };
  serverTags: {
    setTagDefinitions(serverId: string, definitions: unknown[]): void;
    /** The answer to a tag definition event. */
    applyTagDefinitionEvent(event: string, payload: Record<string, unknown>): void;
  };
  screening: {
    bulkCheckScreening(serverIds: string[]): Promise<unknown>;
    screeningApproved(serverId: string, userId: string, isSelf: boolean): void;
  };
  /** The texts of refused joins, shared with the invite pages; null when they have none. */
  invites: { formatJoinError(error: unknown): string | null };
  /** The pin store's answer to CHANNEL_PINS_UPDATE. */
  pins: { applyPinsUpdate(payload: Record<string, unknown>): void };
  /** The presence store, the authority on whether an update really changed a user's state. */
  presence: { onlineChanged(userId: string, isOnline: boolean): boolean };
  /** The application's record of the last visited channel of a server. */
  lastChannel: { rememberLastChannel(serverId: string, channel: Channel): void };
}

export const serverPorts = definePort<ServerPorts>('Server store ports');

export const ports = (): ServerPorts => serverPorts.get();
