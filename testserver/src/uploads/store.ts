// Uploaded files, on disk in one folder: each under its own minted id, with a record of its
// display name and type beside it. Nothing the client sends becomes part of a path.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isId, newId } from '../ids';

export const MAX_UPLOAD_BYTES = 10 * 1024 * 1024;

export interface UploadRecord {
  id: string;
  ownerId: string;
  filename: string;
  contentType: string;
  size: number;
  createdAt: string;
}

const TYPES: Record<string, string> = {
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp',
  bmp: 'image/bmp', ico: 'image/x-icon', avif: 'image/avif', svg: 'image/svg+xml',
  mp4: 'video/mp4', webm: 'video/webm', mov: 'video/quicktime', m4v: 'video/mp4',
  mp3: 'audio/mpeg', wav: 'audio/wav', ogg: 'audio/ogg', opus: 'audio/ogg', m4a: 'audio/mp4',
  flac: 'audio/flac', aac: 'audio/aac', pdf: 'application/pdf', txt: 'text/plain; charset=utf-8',
  log: 'text/plain; charset=utf-8', md: 'text/plain; charset=utf-8', csv: 'text/plain; charset=utf-8',
  json: 'application/json', zip: 'application/zip',
};

/** Types a browser may show in place; anything else is offered as a download. */
const INLINE = /^(?:image\/(?:png|jpeg|gif|webp|bmp|x-icon|avif)|video\/|audio\/|application\/pdf$|text\/plain)/;

export function contentTypeOf(filename: string): string {
  const dot = filename.lastIndexOf('.');
  const extension = dot === -1 ? '' : filename.slice(dot + 1).toLowerCase();
  return TYPES[extension] ?? 'application/octet-stream';
}

export const isInline = (contentType: string) => INLINE.test(contentType);

/** The last path segment, without control characters or quotes, at most 255 characters. */
export function displayName(raw: string): string {
  const base = raw.split(/[/\\]/).at(-1) ?? '';
  // eslint-disable-next-line no-control-regex
  const clean = base.replace(/[\u0000-\u001f\u007f"]/g, '').trim().slice(0, 255);
  return clean === '' || clean === '.' || clean === '..' ? 'file' : clean;
}

export class UploadStore {
  constructor(readonly folder: string) {
    mkdirSync(folder, { recursive: true, mode: 0o700 });
  }

  add(ownerId: string, rawName: string, data: Buffer): UploadRecord {
    const filename = displayName(rawName);
    const record: UploadRecord = {
      id: newId(),
      ownerId,
      filename,
      contentType: contentTypeOf(filename),
      size: data.length,
      createdAt: new Date().toISOString(),
    };
    writeFileSync(join(this.folder, record.id), data, { mode: 0o600 });
    writeFileSync(join(this.folder, `${record.id}.json`), JSON.stringify(record), { mode: 0o600 });
    return record;
  }

  record(id: string): UploadRecord | null {
    if (!isId(id) || !existsSync(join(this.folder, `${id}.json`))) return null;
    return JSON.parse(readFileSync(join(this.folder, `${id}.json`), 'utf8')) as UploadRecord;
  }

  get(id: string): { record: UploadRecord; data: Buffer } | null {
    const record = this.record(id);
    return record ? { record, data: readFileSync(join(this.folder, record.id)) } : null;
  }
}
