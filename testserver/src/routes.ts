import type { Reply } from './http';
import type { TokenSigner } from './tokens';
import type { World } from './world';

export interface RequestContext {
  method: string;
  url: URL;
  body: unknown;
  /** The user of a valid access token, else null. */
  userId: string | null;
  world: World;
  tokens: TokenSigner;
}

export interface Route {
  method: string;
  path: string;
  /** The route answers 401 without a valid access token. */
  auth: boolean;
  handle(context: RequestContext): Reply | Promise<Reply>;
}

export function findRoute(
  routes: readonly Route[],
  method: string,
  path: string,
): Route | undefined {
  return routes.find((route) => route.method === method && route.path === path);
}

export type JsonObject = Record<string, unknown>;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
