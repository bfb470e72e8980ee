// The one way the web client calls the REST API: token, failure records, one refresh on 401, and
// the retries a caller asks for.
import type { z } from 'zod';
import { createLogger } from '../logger';

const logger = createLogger('apiFetch');

export class ApiError extends Error {
  readonly status: number;
  readonly body: unknown;
  /** The answer's Retry-After header, when it sent one. */
  readonly retryAfter: string | null;

  constructor(message: string, status: number, body: unknown, retryAfter: string | null = null) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.body = body;
    this.retryAfter = retryAfter;
  }
}

type Token = string | null | undefined;

/** What apiFetch needs of the authentication session; compose() hands it over at start. */
export interface SessionHooks {
  getJWT(): Token | Promise<Token>;
  refreshAccessToken(): Token | Promise<Token>;
}

let session: SessionHooks | null = null;

/** Hands apiFetch the session's token functions; null forgets them (no token, no refresh). */
export function registerSession(hooks: SessionHooks | null): void {
  session = hooks;
}

type JsonBody = Record<string, unknown> | unknown[];

export interface ApiFetchOptions extends Omit<RequestInit, 'body' | 'headers'> {
  /** A plain object or array goes as JSON; other bodies go unchanged. */
  body?: BodyInit | object | null;
  /** true (default): a token is required; "optional": sent when there is one; false: never sent. */
  auth?: boolean | 'optional';
  /** Return the successful response unread. */
  raw?: boolean;
  /** Further attempts a 429 or 5xx answer may cause. */
  retries?: number;
  headers?: HeadersInit;
  /** The answer must meet this schema; one that does not fails as "Malformed answer". */
  schema?: z.ZodTypeAny;
}

const NO_TOKEN = 'No authentication token available';
const REFRESH_PATH = '/api/auth/refresh';
const MAX_BACKOFF_MS = 10_000;
const JITTER_MS = 500;
// setTimeout fires at once for longer waits.
const MAX_TIMER_MS = 2 ** 31 - 1;

function isJsonBody(body: unknown): body is JsonBody {
  if (Array.isArray(body)) return true;
  if (typeof body !== 'object' || body === null) return false;
  const proto: unknown = Object.getPrototypeOf(body);
  return proto === Object.prototype || proto === null;
}

async function currentToken(auth: boolean | 'optional'): Promise<string | null> {
  if (auth === false) return null;
  if (auth === 'optional') {
    try {
      return (await session?.getJWT()) || null;
    } catch {
      return null;
    }
  }
  const token = (await session?.getJWT()) || null;
  if (!token) throw new ApiError(NO_TOKEN, 401, null);
  return token;
}

async function refreshedToken(): Promise<string | null> {
  try {
    return (await session?.refreshAccessToken()) || null;
  } catch (error) {
    logger.warn('token refresh failed', error);
    return null;
  }
}

function buildHeaders(callerHeaders: HeadersInit | undefined, token: string | null, json: boolean) {
  const headers = new Headers(callerHeaders);
  if (token) headers.set('Authorization', `Bearer ${token}`);
  if (json && !headers.has('Content-Type')) headers.set('Content-Type', 'application/json');
  return headers;
}

/** Wait before attempt n + 1: the server's Retry-After when it names whole seconds, else back-off. */
export function retryDelay(
  retryAfter: string | null,
  attempt: number,
  random = Math.random,
): number {
  const seconds = /^\d+/.exec(retryAfter?.trim() ?? '')?.[0];
  const fromServer = seconds === undefined ? 0 : Number(seconds);
  if (fromServer > 0) return fromServer * 1000;
  return Math.min(1000 * 2 ** attempt, MAX_BACKOFF_MS) + random() * JITTER_MS;
}

function wait(ms: number, signal: AbortSignal | null | undefined): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(signal.reason);
      return;
    }
    const onAbort = () => {
      clearTimeout(timer);
      reject(signal?.reason);
    };
    const timer = setTimeout(
      () => {
        signal?.removeEventListener('abort', onAbort);
        resolve();
      },
      Math.min(ms, MAX_TIMER_MS),
    );
    signal?.addEventListener('abort', onAbort, { once: true });
  });
}

async function readText(response: Response): Promise<string | null> {
  try {
    return await response.text();
  } catch {
    return null;
  }
}

function parseJson(text: string | null): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

function hasMessage(body: unknown): body is { message: unknown } {
  return typeof body === 'object' && body !== null && 'message' in body;
}

async function failure(response: Response): Promise<ApiError> {
  const text = await readText(response);
  const json = parseJson(text);
  if (response.status === 429) {
    const body = json ?? null;
    const message = hasMessage(body) ? body.message : undefined;
    return new ApiError(
      typeof message === 'string' && message !== '' ? message : 'Rate limited',
      429,
      body,
      response.headers.get('Retry-After'),
    );
  }
  const body = json !== undefined ? json : text || null;
  const message = hasMessage(body) ? String(body.message) : `HTTP ${response.status}`;
  return new ApiError(message, response.status, body);
}

async function success(response: Response, raw: boolean): Promise<unknown> {
  if (raw) return response;
  if (response.status === 204) return undefined;
  const text = await response.text();
  // An empty 2xx answer carries no value; anything else must be JSON.
  return text === '' ? null : (JSON.parse(text) as unknown);
}

const malformedLogged = new Set<string>();

// The checker and its schema library load with the first answer that has a schema: the signed-out
// start page reads none. A failed load is tried again by the next answer.
let validation: Promise<typeof import('../records/validate')> | null = null;
function loadValidation(): Promise<typeof import('../records/validate')> {
  validation ??= import('../records/validate').catch((error: unknown) => {
    validation = null;
    throw error;
  });
  return validation;
}

/** The answer as its schema reads it; a refusal is logged once per path, without the answer. */
async function checked(url: string, status: number, answer: unknown, schema: z.ZodTypeAny): Promise<unknown> {
  const { checkRecord } = await loadValidation();
  const result = checkRecord(schema, answer);
  if (result.ok) return result.value;
  const path = url.split('?')[0] ?? url;
  if (!malformedLogged.has(path)) {
    malformedLogged.add(path);
    logger.warn(`Malformed answer from ${path}: ${result.reason}`);
  }
  throw new ApiError('Malformed answer', status, null);
}

function retryable(status: number): boolean {
  return status === 429 || status >= 500;
}

export function apiFetch(url: string, options: ApiFetchOptions & { raw: true }): Promise<Response>;
export function apiFetch<S extends z.ZodTypeAny>(
  url: string,
  options: Omit<ApiFetchOptions, 'schema'> & { schema: S },
): Promise<z.output<S>>;
export function apiFetch<T = unknown>(url: string, options?: ApiFetchOptions): Promise<T>;
export async function apiFetch(url: string, options: ApiFetchOptions = {}): Promise<unknown> {
  const { body, auth = true, raw = false, retries = 0, headers: callerHeaders, schema, ...init } =
    options;
  const json = isJsonBody(body);
  const payload = json ? JSON.stringify(body) : ((body ?? null) as BodyInit | null);
  let attempt = 0;
  let refreshed = false;

  for (;;) {
    const headers = buildHeaders(callerHeaders, await currentToken(auth), json);
    const response = await fetch(url, { ...init, headers, body: payload });

    if (
      response.status === 401 &&
      auth !== false &&
      headers.has('Authorization') &&
      !refreshed &&
      !url.includes(REFRESH_PATH)
    ) {
      refreshed = true;
      if (await refreshedToken()) {
        await response.body?.cancel();
        continue;
      }
    }

    if (!response.ok && attempt < retries && retryable(response.status)) {
      const delay = retryDelay(response.headers.get('Retry-After'), attempt);
      logger.debug(
        `HTTP ${response.status}, attempt ${attempt + 1} of ${retries} in ${Math.round(delay)} ms`,
      );
      await response.body?.cancel();
      await wait(delay, init.signal);
      attempt += 1;
      continue;
    }

    if (!response.ok) throw await failure(response);
    const answer = await success(response, raw);
    return schema && !raw ? checked(url, response.status, answer, schema) : answer;
  }
}

export default apiFetch;
