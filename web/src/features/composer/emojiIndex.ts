// The full standard emoji set, loaded on the first emoji trigger so the start page never carries it.
import type { EmojiMartData } from '@emoji-mart/data';
import { createLogger } from '../../lib/logger';

const logger = createLogger('emoji-index');

export interface StandardEmoji {
  id: string;
  name: string;
  native: string;
  keywords: string[];
  /** Every ":code:" that names this emoji: its id first, then older aliases. */
  shortcodes: string[];
}

let index: readonly StandardEmoji[] | null = null;
let loading: Promise<boolean> | null = null;

export function buildEmojiIndex(data: EmojiMartData): StandardEmoji[] {
  const aliases = new Map<string, string[]>();
  for (const [alias, id] of Object.entries(data.aliases)) aliases.set(id, [...(aliases.get(id) ?? []), alias]);
  return Object.values(data.emojis).flatMap((emoji) => {
    const native = emoji.skins[0]?.native;
    if (!native) return [];
    return [{ id: emoji.id, name: emoji.name, native, keywords: emoji.keywords, shortcodes: [emoji.id, ...(aliases.get(emoji.id) ?? [])] }];
  });
}

export function emojiIndex(): readonly StandardEmoji[] | null {
  return index;
}

/** Resolves true once the index is ready; a failed load is retried by the next call. */
export function loadEmojiIndex(): Promise<boolean> {
  loading ??= import('@emoji-mart/data').then(
    (module) => {
      index = buildEmojiIndex(module.default as EmojiMartData);
      return true;
    },
    (error: unknown) => {
      logger.warn('The emoji index did not load', error);
      loading = null;
      return false;
    },
  );
  return loading;
}
