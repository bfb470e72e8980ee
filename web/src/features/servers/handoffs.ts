// Where this store hands work to the application services and to the stores that hydration and
// the server events feed. Each service or store binds its own part when it is built; a part not
// bound yet is skipped, so nothing pretends to have happened.
import type { Channel } from '../../lib/records/types';

export interface ConfirmRequest {
  title: string;
  message: string;
  confirmText: string;
}

/** Application services: navigation, dialogs and toasts. */
export interface ServerAppServices {
  navigateTo(path: string): void;
  showError(title: string, message: string): void;
  showSuccess(message: string): void;
  showConfirm(request: ConfirmRequest): Promise<boolean>;
  /** Viewport width in CSS pixels. */
  viewportWidth(): number;
}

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

/** Stores of other features that the hydration and the server events feed. */
export interface ServerHandoffs {
  setUserPrefsFromBulk(prefs: unknown): void;
  setAdminDefaultsFromBulk(defaults: Record<string, unknown>): void;
  loadNotes(notes: unknown): void;
  hydrateKeybinds(keybinds: unknown): void;
  setCustomizationsFromBulk(customizations: Record<string, unknown>): void;
  setCustomization(serverId: string, customization: unknown): void;
  setTagDefinitions(serverId: string, definitions: unknown[]): void;
  /** The server tag store's answer to a tag definition event. */
  applyTagDefinitionEvent(event: string, payload: Record<string, unknown>): void;
  bulkCheckScreening(serverIds: string[]): Promise<unknown>;
  screeningApproved(serverId: string, userId: string, isSelf: boolean): void;
  /** The texts of refused joins, shared with the invite pages. */
  formatJoinError(error: unknown): string;
  /**
   * The message buffers: rewrites the loaded messages of a user in a server (fields computed per
   * message from its author name when given as a function) and raises the buffer versions.
   */
  updateSenderFields(
    serverId: string,
    userId: string,
    fields: (message: { senderName?: string; authorName?: string }) => SenderFields,
  ): void;
  updateSenderTag(serverId: string, tagId: string, fields: TagFields): void;
  /** The voice state's nickname of a user in a server. */
  setVoiceNickname(serverId: string, userId: string, nickname: string): void;
  /** The call state: the current call, leaving it and joining a channel's call. */
  currentCall(): { callId: string | null; channelId: string | null } | null;
  leaveCall(): void;
  joinChannelCall(channel: Channel): void;
}

let services: ServerAppServices | null = null;
let handoffs: Partial<ServerHandoffs> = {};

export function bindServerAppServices(next: ServerAppServices | null): void {
  services = next;
}

export function appServices(): ServerAppServices | null {
  return services;
}

/** A later store binds its part; a part bound again replaces the earlier one. */
export function bindServerHandoffs(parts: Partial<ServerHandoffs>): void {
  handoffs = { ...handoffs, ...parts };
}

export function serverHandoffs(): Partial<ServerHandoffs> {
  return handoffs;
}

export function navigateTo(path: string): void {
  services?.navigateTo(path);
}
