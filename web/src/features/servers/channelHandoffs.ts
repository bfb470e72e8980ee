// Stores this feature feeds that are built elsewhere. Each binds its own part; a part not bound yet
// is skipped, so nothing pretends to have happened.
import type { Channel } from '../../lib/records/types';

export interface ChannelHandoffs {
  /** The message buffer's newest message id of a channel, or null when nothing is loaded. */
  lastMessageId(channelId: string): string | null;
  /** The message buffer's active conversation (channel id or peer id). */
  activeChannelId(): string | null;
  /** Messages after the given one in the loaded buffer, or null when it is not loaded. */
  countAfter(channelId: string, messageId: string): number | null;
  /** The application services' last visited channel of a server. */
  rememberLastChannel(serverId: string, channel: Channel): void;
  /** The pin store's answer to CHANNEL_PINS_UPDATE. */
  applyPinsUpdate(payload: Record<string, unknown>): void;
  /** The call state: the current call's channel, and a user leaving its participant list. */
  currentCallChannelId(): string | null;
  removeCallParticipant(userId: string): void;
}

let handoffs: Partial<ChannelHandoffs> = {};

export function bindChannelHandoffs(parts: Partial<ChannelHandoffs>): void {
  handoffs = { ...handoffs, ...parts };
}

export function channelHandoffs(): Partial<ChannelHandoffs> {
  return handoffs;
}
