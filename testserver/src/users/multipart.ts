// Reads one file field out of a multipart form.
import type { MultipartBody } from '../http';

export interface FormFile {
  filename: string;
  type: string;
  data: Buffer;
}

const BOUNDARY = /;\s*boundary=(?:"([^"]{1,70})"|([^\s;]{1,70}))/i;
const HEADER_END = Buffer.from('\r\n\r\n');

function headerValue(headers: string, name: string): string | null {
  for (const line of headers.split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon > 0 && line.slice(0, colon).trim().toLowerCase() === name) return line.slice(colon + 1).trim();
  }
  return null;
}

function dispositionParam(disposition: string, name: string): string | null {
  const match = new RegExp(`;\\s*${name}="([^"]*)"`, 'i').exec(disposition);
  return match ? (match[1] as string) : null;
}

/** The named field's file, or null when the form has none or is malformed. */
export function formFile(body: MultipartBody, field: string): FormFile | null {
  const match = BOUNDARY.exec(body.contentType);
  if (!match) return null;
  const delimiter = Buffer.from(`--${match[1] ?? match[2]}`);
  const { data } = body;
  let start = data.indexOf(delimiter);
  while (start !== -1) {
    const partStart = start + delimiter.length + 2;
    const next = data.indexOf(delimiter, partStart);
    if (next === -1) return null;
    const headerEnd = data.indexOf(HEADER_END, partStart);
    if (headerEnd !== -1 && headerEnd < next) {
      const headers = data.subarray(partStart, headerEnd).toString('utf8');
      const disposition = headerValue(headers, 'content-disposition') ?? '';
      const filename = dispositionParam(disposition, 'filename');
      if (dispositionParam(disposition, 'name') === field && filename !== null) {
        // The part's content ends before the CRLF that precedes the next delimiter.
        const content = data.subarray(headerEnd + HEADER_END.length, next - 2);
        const type = headerValue(headers, 'content-type') ?? 'application/octet-stream';
        return { filename, type: type.toLowerCase(), data: Buffer.from(content) };
      }
    }
    start = next;
  }
  return null;
}
