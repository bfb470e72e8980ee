import type { Reply } from './http';
import type { TokenSigner } from './tokens';
import type { World } from './world';

export interface RequestContext {
  method: string;
  url: URL;
  body: unknown;
  /** The user of a valid access token, else null. */
  userId: string | null;
  /** The sign-in session of that token, when it names one. */
  sessionId: string | null;
  /** Values of the route's ":name" path segments, decoded. */
  params: Record<string, string>;
  world: World;
  tokens: TokenSigner;
}

export interface Route {
  method: string;
  /** Segments written ":name" match any one non-empty segment. */
  path: string;
  /** The route answers 401 without a valid access token. */
  auth: boolean;
  handle(context: RequestContext): Reply | Promise<Reply>;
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
  return isJsonObject(context.body) ? context.body : {};
}

/** A client's nonce, by which it knows its own sends and changes again. */
export const NONCE = /^[A-Za-z0-9_-]{1,64}$/;

/** The nonce to echo: only a well-formed one travels on. */
export function nonceOf(body: JsonObject): string | undefined {
  return typeof body.nonce === 'string' && NONCE.test(body.nonce) ? body.nonce : undefined;
}
