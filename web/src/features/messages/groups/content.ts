// When a message's text is shown, and when it is one big emoji.
import type { Message } from '../types';

const ADDRESS = /^https?:\/\/\S+$/i;
const MEDIA_ADDRESS = /^https?:\/\/\S+\.(gif|gifv|mp4|webm)(\?\S*)?$/i;
/** Hosts whose links are shown as their media alone. */
const MEDIA_HOSTS: readonly string[] = ['tenor.com', 'giphy.com', 'imgur.com'];
const EMBED_PARTS = ['title', 'description', 'image', 'video', 'thumbnail', 'audio'];
const EMOJI = '(?:\\p{Extended_Pictographic}|\\p{Regional_Indicator}{2})\\uFE0F?\\p{Emoji_Modifier}?';
const JUMBO = new RegExp(`^(?:${EMOJI}(?:\\u200D${EMOJI}){0,2}|<a?:\\w+:\\w+>)$`, 'u');

function onMediaHost(address: string): boolean {
  try {
    const host = new URL(address).hostname.toLowerCase();
    return MEDIA_HOSTS.some((known) => host === known || host.endsWith(`.${known}`));
  } catch {
    return false;
  }
}

const hasEmbed = (message: Pick<Message, 'embeds'>) =>
  (message.embeds ?? []).some((embed) => EMBED_PARTS.some((part) => Boolean(embed[part])));

export function showsText(message: Pick<Message, 'content' | 'embeds' | 'stickerItems' | 'stickerIds'>): boolean {
  const content = (message.content ?? '').trim();
  if (content === '') return false;
  const words = content.split(/\s+/);
  const stickers = (message.stickerItems?.length ?? 0) + (message.stickerIds?.length ?? 0) > 0;
  if (words.every((word) => ADDRESS.test(word)) && (hasEmbed(message) || stickers)) return false;
  if (words.length === 1 && (MEDIA_ADDRESS.test(content) || (ADDRESS.test(content) && onMediaHost(content)))) {
    return false;
  }
  return true;
}

export function isJumboEmoji(content: string): boolean {
  return JUMBO.test(content.trim());
}
