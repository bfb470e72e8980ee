// The conversation's send and upload handlers: text and stickers through the send queue, files
// uploaded one by one to the conversation first.
import { t } from '@lingui/core/macro';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { app } from '../../lib/appPort';
import { createLogger } from '../../lib/logger';
import { toast } from '../../components/Toast';
import { sendMessage, type SendPayload, type SendResult } from '../messages';

const logger = createLogger('DirectMessage');

export const MAX_DM_FILE_BYTES = 10 * 1024 * 1024;
const CUE = '/sounds/message-sent.mp3';

export interface Sender {
  id: string;
  name: string;
}

export function playSentCue(): void {
  try {
    const audio = new Audio(CUE);
    audio.volume = 0.5;
    void audio.play().catch((error: unknown) => logger.warn('Audio play failed:', error));
  } catch (error) {
    logger.warn('Audio play failed:', error);
  }
}

/** What a send answered: a privacy refusal is told, anything not refused plays the cue. */
export function followSend(result: SendResult): void {
  if (result.success === false && result.type === 'dm_privacy_blocked') {
    toast.error(result.error || t`This user's privacy settings don't allow direct messages from you.`);
    return;
  }
  if (result.success !== false) playSentCue();
}

/** Posts each file that fits on its own; the addresses of those that arrived, in order. */
export async function uploadDmFiles(peerId: string, files: readonly File[], token: string | null): Promise<string[]> {
  const addresses: string[] = [];
  for (const file of files) {
    if (file.size > MAX_DM_FILE_BYTES) {
      app().showError(t`File too large`, t`Files must be under 10 MB.`);
      continue;
    }
    try {
      const form = new FormData();
      form.append('file', file, file.name);
      const response = await fetch(API_ENDPOINTS.FILES_UPLOAD_DM(peerId), {
        method: 'POST',
        body: form,
        headers: { Authorization: `Bearer ${token ?? ''}` },
      });
      if (!response.ok) throw new Error(`status ${response.status}`);
      const answer = (await response.json()) as { url?: unknown };
      if (typeof answer.url !== 'string') throw new Error('no address');
      addresses.push(answer.url);
    } catch (error) {
      logger.warn('Error uploading DM file', error);
    }
  }
  return addresses;
}

export function dmPayload(peerId: string, sender: Sender, text: string, replyToId: string | null): SendPayload {
  return {
    content: text,
    receiverId: peerId,
    isDirect: true,
    senderId: sender.id,
    senderName: sender.name,
    timestamp: new Date().toISOString(),
    replyToId,
  } as SendPayload;
}

/** Resolves once the queue has finished with the message. */
export function sendDm(payload: SendPayload, attachments: readonly string[]): Promise<SendResult> {
  return sendMessage(payload, attachments);
}
