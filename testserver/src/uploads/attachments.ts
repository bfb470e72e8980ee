// A message's attachments: the sender's own uploads, named by id or by the address the upload
// answered, turned into the records a message carries.
import type { UploadStore } from './store';

export interface AttachmentRecord {
  id: string;
  url: string;
  filename: string;
  contentType: string;
  size: number;
}

export const fileUrl = (baseUrl: string, id: string) => `${baseUrl}/files/${id}`;

/** The records, or the refusal when a reference is not one of the owner's uploads. */
export function attachmentsOf(
  store: UploadStore,
  baseUrl: string,
  ownerId: string,
  references: readonly string[],
): AttachmentRecord[] | string {
  const prefix = fileUrl(baseUrl, '');
  const records: AttachmentRecord[] = [];
  for (const reference of references) {
    const id = reference.startsWith(prefix) ? reference.slice(prefix.length) : reference;
    const record = store.record(id);
    if (!record || record.ownerId !== ownerId) return 'attachmentIds must name your own uploads';
    const { filename, contentType, size } = record;
    records.push({ id, url: fileUrl(baseUrl, id), filename, contentType, size });
  }
  return records;
}
