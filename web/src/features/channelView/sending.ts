// The channel's send path: the composer's text and files become one message through the send
// queue. The composer is released once the optimistic copy is queued; the outcome arrives later.
import { t } from '@lingui/core/macro';
import { app } from '../../lib/appPort';
import { createLogger } from '../../lib/logger';
import { uploadFile } from '../composer';
import { sendMessage, type SendPayload, type SendResult } from '../messages';

const logger = createLogger('channelSend');

export const MAX_UPLOAD_BYTES = 10 * 1024 * 1024;

export interface Outgoing {
  text: string;
  files: readonly File[];
  payload: SendPayload;
}

/** Resolves when the copy is queued (or the send failed before); `onResult` gets the outcome. */
export function sendQueued(payload: SendPayload, attachmentIds: readonly string[], onResult: (result: SendResult) => void): Promise<void> {
  return new Promise((resolve) => {
    void sendMessage(payload, attachmentIds, resolve).then((result) => {
      resolve();
      onResult(result);
    });
  });
}

/** Uploads what fits the limit; the addresses of the files that arrived, in order. */
export async function uploadAll(files: readonly File[]): Promise<string[]> {
  const addresses: string[] = [];
  for (const file of files) {
    if (file.size > MAX_UPLOAD_BYTES) {
      app().showError(t`File too large`, t`Files must be under 10 MB. Try compressing it first.`);
      continue;
    }
    try {
      addresses.push((await uploadFile(file, file.name)).url);
    } catch (error) {
      logger.warn(`Upload of ${file.name} failed:`, error);
    }
  }
  return addresses;
}
