// The one-line preview of the message being answered.
import { t } from '@lingui/core/macro';

interface Previewed {
  content?: string;
  attachments?: unknown[];
  stickerItems?: unknown[];
  stickerIds?: unknown[];
  embeds?: Record<string, unknown>[];
  isGif?: boolean;
}

export function replyPreview(message: Previewed): string {
  const text = (message.content ?? '').trim();
  if (text) return text.length > 80 ? `${text.slice(0, 80)}...` : text;
  const count = message.attachments?.length ?? 0;
  if (count > 0) return count === 1 ? t`📎 ${count} attachment` : t`📎 ${count} attachments`;
  if ((message.stickerItems?.length ?? 0) > 0 || (message.stickerIds?.length ?? 0) > 0) return message.isGif ? t`GIF` : t`Sticker`;
  const embed = message.embeds?.[0];
  if (embed) return typeof embed.title === 'string' && embed.title ? embed.title : t`Link`;
  return t`No content`;
}
