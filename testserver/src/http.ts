// The platform's REST conventions: JSON bodies, failure bodies {success:false, message, error,
// type}, and CORS for the shell's scheme and the dev origins.
import type { IncomingMessage, ServerResponse } from 'node:http';

export interface Reply {
  status: number;
  /** Sent as JSON. */
  body?: unknown;
  /** Sent as plain text instead, for answers that stand in for a broken upstream. */
  text?: string;
  /** Sent as is instead, for the pages and images that browsers open. */
  content?: { type: string; data: string | Buffer };
  headers?: Record<string, string>;
  /** The answer waits for this before it is sent. */
  hold?: Promise<void>;
  /** No answer at all: the connection is closed as a lost network would. */
  drop?: true;
}

export const SHELL_ORIGIN = 'vornel-app://localhost';
const DEV_ORIGIN = /^http:\/\/(?:localhost|127\.0\.0\.1)(?::\d{1,5})?$/;
const MAX_BODY_BYTES = 1024 * 1024;
const MAX_MULTIPART_BYTES = 8 * 1024 * 1024;

export function isAllowedOrigin(origin: string | undefined): origin is string {
  return origin !== undefined && (origin === SHELL_ORIGIN || DEV_ORIGIN.test(origin));
}

export function corsHeaders(origin: string): Record<string, string> {
  return {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Expose-Headers': 'Retry-After',
  };
}

export const PREFLIGHT_HEADERS = {
  'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type',
  'Access-Control-Max-Age': '600',
};

export function ok(body: unknown, status = 200): Reply {
  return { status, body };
}

export function failure(
  status: number,
  message: string,
  type: string | null,
  headers?: Record<string, string>,
): Reply {
  return { status, body: { success: false, message, error: message, type }, headers };
}

export const invalid = (message: string) => failure(400, message, 'invalid_request');
export const forbidden = (message: string) => failure(403, message, 'forbidden');
/** "<what> not found". */
export const notFound = (what: string) => failure(404, `${what} not found`, 'not_found');

/** Tells a found record from the refusal answered instead. */
export function isReply(value: object): value is Reply {
  return 'status' in value;
}

export class BodyError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/** A larger body is read to its end and dropped, so the caller still gets its answer. */
const MAX_DRAINED_BYTES = 32 * 1024 * 1024;
export const MAX_BODY_DEPTH = 32;

/** True when arrays and objects in the JSON text nest deeper than `limit`; strings are skipped. */
export function nestedDeeperThan(text: string, limit: number): boolean {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i += 1;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x7b || c === 0x5b) {
      depth += 1;
      if (depth > limit) return true;
    } else if (c === 0x7d || c === 0x5d) depth -= 1;
  }
  return false;
}

/** A multipart form's raw bytes; the request log shows only its size. */
export class MultipartBody {
  constructor(
    readonly contentType: string,
    readonly data: Buffer,
  ) {}

  toJSON() {
    return { multipart: this.data.length };
  }
}

/**
 * The request body: parsed JSON for a JSON content type, a MultipartBody for a multipart form,
 * else the text; null when empty. Its size and, for JSON, its nesting are checked before it is
 * parsed.
 */
export async function readBody(req: IncomingMessage): Promise<unknown> {
  const contentType = req.headers['content-type'] ?? '';
  const multipart = /^multipart\/form-data\b/i.test(contentType);
  const limit = multipart ? MAX_MULTIPART_BYTES : MAX_BODY_BYTES;
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > MAX_DRAINED_BYTES) {
      req.destroy();
      break;
    }
    if (size <= limit) chunks.push(chunk);
  }
  if (size > limit) throw new BodyError(413, 'Request body too large');
  if (multipart) return new MultipartBody(contentType, Buffer.concat(chunks));
  const text = Buffer.concat(chunks).toString('utf8');
  if (text === '') return null;
  if (!/^application\/json\b/i.test(contentType)) return text;
  if (nestedDeeperThan(text, MAX_BODY_DEPTH)) throw new BodyError(400, 'Request body nested too deep');
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new BodyError(400, 'Invalid JSON body');
  }
}

export function send(
  res: ServerResponse,
  reply: Reply,
  extraHeaders: Record<string, string>,
): void {
  const headers: Record<string, string> = { Vary: 'Origin', ...extraHeaders, ...reply.headers };
  if (reply.text !== undefined) {
    headers['Content-Type'] = 'text/plain; charset=utf-8';
    res.writeHead(reply.status, headers).end(reply.text);
    return;
  }
  if (reply.content !== undefined) {
    headers['Content-Type'] = reply.content.type;
    headers['Content-Length'] = String(Buffer.byteLength(reply.content.data));
    res.writeHead(reply.status, headers).end(reply.content.data);
    return;
  }
  if (reply.body === undefined) {
    res.writeHead(reply.status, headers).end();
    return;
  }
  const text = JSON.stringify(reply.body);
  headers['Content-Type'] = 'application/json; charset=utf-8';
  headers['Content-Length'] = String(Buffer.byteLength(text));
  res.writeHead(reply.status, headers).end(text);
}
