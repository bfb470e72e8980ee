import { failure, MultipartBody, type Reply } from './http';
import type { TokenSigner } from './tokens';
import type { UploadStore } from './uploads/store';
import type { AuthSeen, World } from './world';

export interface RequestContext {
  method: string;
  url: URL;
  body: unknown;
  /** Whether the request carried an access token, and whether it was valid. */
  token: AuthSeen;
  /** The user of a valid access token, else null. */
  userId: string | null;
  /** The sign-in session of that token, when it names one. */
  sessionId: string | null;
  /** The caller's User-Agent header, kept with the sessions it opens. */
  userAgent: string | null;
  /** Values of the route's ":name" path segments, decoded. */
  params: Record<string, string>;
  world: World;
  tokens: TokenSigner;
  /** Uploaded files, and the server's own address their addresses begin with. */
  uploads: UploadStore;
  baseUrl: string;
}

/** Synchronous, so that a request's writes share one transaction. */
export type Handler<C> = (context: C) => Reply;

export interface Route {
  method: string;
  /** Segments written ":name" match any one non-empty segment. */
  path: string;
  handle: Handler<RequestContext>;
}

/** What a route that only signed-in callers reach is handed. */
export interface AuthedContext extends Omit<RequestContext, 'userId' | 'body'> {
  userId: string;
  /** The JSON object body; anything else reads as an empty one. */
  body: JsonObject;
}

function unauthorized(token: AuthSeen): Reply {
  return token === 'none'
    ? failure(401, 'Authentication required', 'unauthorized')
    : failure(401, 'Invalid or expired token', 'invalid_token');
}

/** A route's handling for signed-in callers only: without a valid access token it answers 401. */
export function authed(handle: Handler<AuthedContext>): Handler<RequestContext> {
  return (context) => {
    const { userId } = context;
    if (userId === null) return unauthorized(context.token);
    return handle({ ...context, userId, body: bodyOf(context) });
  };
}

function matchPath(pattern: string, path: string): Record<string, string> | null {
  const want = pattern.split('/');
  const got = path.split('/');
  if (want.length !== got.length) return null;
  const params: Record<string, string> = {};
  for (const [i, segment] of want.entries()) {
    const actual = got[i] as string;
    if (!segment.startsWith(':')) {
      if (segment !== actual) return null;
      continue;
    }
    if (actual === '') return null;
    try {
      params[segment.slice(1)] = decodeURIComponent(actual);
    } catch {
      return null;
    }
  }
  return params;
}

export function findRoute(
  routes: readonly Route[],
  method: string,
  path: string,
): { route: Route; params: Record<string, string> } | undefined {
  for (const route of routes) {
    if (route.method !== method) continue;
    const params = matchPath(route.path, path);
    if (params) return { route, params };
  }
  return undefined;
}

export type JsonObject = Record<string, unknown>;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The JSON object body of a request; anything else reads as an empty one. */
export function bodyOf(context: RequestContext): JsonObject {
  const { body } = context;
  return isJsonObject(body) && !(body instanceof MultipartBody) ? body : {};
}

/** A client's nonce, by which it knows its own sends and changes again. */
export const NONCE = /^[A-Za-z0-9_-]{1,64}$/;

/** The nonce to echo: only a well-formed one travels on. */
export function nonceOf(body: JsonObject): string | undefined {
  return typeof body.nonce === 'string' && NONCE.test(body.nonce) ? body.nonce : undefined;
}
