// Control API for tests and the run command: create users and tokens, script failures, read what
// was received. It is never offered to pages: no CORS headers, and only JSON bodies.
import { mailControlRoutes } from './auth/mail';
import { authControlRoutes } from './auth/routes';
import { invalid, notFound, ok } from './http';
import { isId } from './ids';
import { isJsonObject, type JsonObject, type Route } from './routes';
import type { Fault } from './world';

export const CONTROL_PREFIX = '/__control/';
const DEFAULT_TOKEN_SECONDS = 3600;
const MAX_TOKEN_SECONDS = 30 * 24 * 3600;

function text(body: JsonObject, key: string, maxLength: number): string | undefined {
  const value = body[key];
  return typeof value === 'string' && value.length >= 1 && value.length <= maxLength
    ? value
    : undefined;
}

function integer(value: unknown, min: number, max: number): number | undefined {
  return Number.isInteger(value) && (value as number) >= min && (value as number) <= max
    ? (value as number)
    : undefined;
}

function defaultFaultMessage(status: number): string {
  return status === 429 ? 'Too many requests' : 'Internal server error';
}

function parseFault(body: JsonObject): Fault | string {
  const path = body.path;
  if (typeof path !== 'string' || !path.startsWith('/') || path.startsWith(CONTROL_PREFIX)) {
    return 'path must be a REST path';
  }
  const status = integer(body.status, 429, 599);
  if (status === undefined || (status !== 429 && status < 500)) return 'status must be 429 or 5xx';
  const method = body.method ?? null;
  if (method !== null && (typeof method !== 'string' || !/^[A-Z]+$/.test(method))) {
    return 'method must be an upper-case HTTP method';
  }
  const retryAfter = body.retryAfter ?? null;
  if (retryAfter !== null && typeof retryAfter !== 'string') return 'retryAfter must be text';
  const message = body.message ?? defaultFaultMessage(status);
  if (typeof message !== 'string') return 'message must be text';
  const type = body.type ?? null;
  if (type !== null && typeof type !== 'string') return 'type must be text';
  const times = body.times === undefined ? 1 : integer(body.times, 1, 1000);
  if (times === undefined) return 'times must be a whole number from 1 to 1000';
  return { method, path, status, retryAfter, message, type, remaining: times };
}

export const controlRoutes: readonly Route[] = [
  ...authControlRoutes,
  ...mailControlRoutes,
  {
    method: 'GET',
    path: `${CONTROL_PREFIX}health`,
    handle: () => ok({ ok: true }),
  },
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}users`,
    handle({ body, world, tokens }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const username = text(body, 'username', 32);
      if (!username) return invalid('username must be 1 to 32 characters');
      const user = world.addUser({
        username,
        email: text(body, 'email', 254) ?? `${username}@example.invalid`,
        name: text(body, 'name', 64) ?? username,
      });
      return ok({ user, accessToken: tokens.sign(user, DEFAULT_TOKEN_SECONDS) }, 201);
    },
  },
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}tokens`,
    handle({ body, world, tokens }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const user = isId(body.userId) ? world.users.get(body.userId) : undefined;
      if (!user) return notFound('User');
      const lifetime =
        body.expiresInSeconds === undefined
          ? DEFAULT_TOKEN_SECONDS
          : integer(body.expiresInSeconds, -MAX_TOKEN_SECONDS, MAX_TOKEN_SECONDS);
      if (lifetime === undefined)
        return invalid('expiresInSeconds must be a whole number of seconds');
      return ok({ accessToken: tokens.sign(user, lifetime) }, 201);
    },
  },
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}faults`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const fault = parseFault(body);
      if (typeof fault === 'string') return invalid(fault);
      world.faults.push(fault);
      return ok({ fault }, 201);
    },
  },
  {
    method: 'DELETE',
    path: `${CONTROL_PREFIX}faults`,
    handle({ world }) {
      world.faults = [];
      return { status: 204 };
    },
  },
  {
    method: 'GET',
    path: `${CONTROL_PREFIX}requests`,
    handle: ({ world }) => ok({ requests: world.received }),
  },
  {
    method: 'DELETE',
    path: `${CONTROL_PREFIX}requests`,
    handle({ world }) {
      world.received = [];
      return { status: 204 };
    },
  },
];
