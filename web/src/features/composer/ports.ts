// What the composer asks of features built elsewhere; compose() fills it.
import { definePort } from '../../lib/port';
import type { CustomEmoji, PersonLike } from './options';

export type PickerTab = 'emoji' | 'gif' | 'sticker';

export interface ComposerPorts {
  /** Opens the expression picker for the channel on a tab; its choices come back through `onPick`. */
  openExpressionPicker(channelId: string, tab: PickerTab, onPick: (pick: ExpressionPick) => void): void;
  customEmoji(serverId: string): CustomEmoji[];
  friends(): PersonLike[];
  /** Whether the server's notification settings refuse @everyone and @here from non-administrators. */
  suppressesEveryone(serverId: string): boolean;
}

export type ExpressionPick =
  | { kind: 'emoji'; native: string }
  | { kind: 'gif'; url: string }
  | { kind: 'sticker'; id: string; name: string; url: string; serverId: string | null };

export const composerPorts = definePort<ComposerPorts>('Composer ports');
