// POST /api/upload takes one file (multipart, field "file") from a signed-in caller; GET
// /files/<id> serves it with the type its name gives, never sniffed, in a sandbox.
import type { IncomingMessage } from 'node:http';
import { failure, invalid, ok, type Reply } from '../http';
import { fileUrl } from './attachments';
import { boundaryOf, fileParts } from './multipart';
import { isInline, MAX_UPLOAD_BYTES, type UploadStore } from './store';

export const UPLOAD_PATH = '/api/upload';
const FILE_PATH = /^\/files\/([^/]+)$/;
/** A file for a direct conversation: the same upload, addressed by the peer. */
const DM_UPLOAD_PATH = /^\/files\/upload\/dm\/[0-9a-f]{24}$/;
/** Room for the part headers and boundaries around the largest file. */
const ENVELOPE_BYTES = 64 * 1024;

const tooLarge = () => failure(413, 'File too large (max 10 MB)', 'payload_too_large');

async function readCapped(req: IncomingMessage, cap: number): Promise<Buffer | null> {
  const declared = Number(req.headers['content-length'] ?? '0');
  if (declared > cap) return null;
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > cap) return null;
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

export function isUploadRequest(pathname: string): boolean {
  return pathname === UPLOAD_PATH || DM_UPLOAD_PATH.test(pathname);
}

export function isUploadPath(pathname: string): boolean {
  return isUploadRequest(pathname) || FILE_PATH.test(pathname);
}

export async function answerUpload(
  req: IncomingMessage,
  userId: string | null,
  store: UploadStore,
  baseUrl: string,
): Promise<Reply> {
  if (req.method !== 'POST') return failure(405, 'Method not allowed', 'method_not_allowed');
  if (userId === null) return failure(401, 'Authentication required', 'unauthorized');
  const boundary = boundaryOf(req.headers['content-type']);
  if (!boundary) return invalid('A multipart/form-data body is required');
  const body = await readCapped(req, MAX_UPLOAD_BYTES + ENVELOPE_BYTES);
  if (!body) {
    req.resume();
    return { ...tooLarge(), headers: { Connection: 'close' } };
  }
  const part = fileParts(body, boundary)?.find((entry) => entry.field === 'file');
  if (!part) return invalid('A file is required');
  if (part.data.length > MAX_UPLOAD_BYTES) return tooLarge();
  const record = store.add(userId, part.filename, part.data);
  const url = fileUrl(baseUrl, record.id);
  return ok(
    {
      success: true,
      url,
      data: {
        id: record.id,
        url,
        filename: record.filename,
        size: record.size,
        contentType: record.contentType,
      },
    },
    201,
  );
}

export function answerFile(method: string, pathname: string, store: UploadStore): Reply {
  if (method !== 'GET') return failure(405, 'Method not allowed', 'method_not_allowed');
  const found = store.get(FILE_PATH.exec(pathname)?.[1] ?? '');
  if (!found) return failure(404, 'File not found', 'not_found');
  const { record, data } = found;
  const disposition = isInline(record.contentType) ? 'inline' : 'attachment';
  return {
    status: 200,
    content: { type: record.contentType, data },
    headers: {
      'X-Content-Type-Options': 'nosniff',
      'Content-Security-Policy': "sandbox; default-src 'none'",
      'Content-Disposition': `${disposition}; filename*=UTF-8''${encodeURIComponent(record.filename)}`,
      'Cache-Control': 'private, max-age=31536000, immutable',
    },
  };
}
