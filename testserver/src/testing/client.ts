// The platform server suites as its clients: users of the world, REST and control calls, and
// gateway connections.
import assert from 'node:assert/strict';
import { io, type Socket } from 'socket.io-client';
import type { PlatformServer } from '../server';

export interface TestUser {
  id: string;
  token: string;
}

/** Calls to the suite's server; it is read at each call, as suites start it in before(). */
export function clientOf(serverOf: () => PlatformServer) {
  return {
    /** A user of the world with an hour's access token. */
    newUser(username: string): TestUser {
      const { world, tokens } = serverOf();
      const email = `${username}@example.invalid`;
      const user = world.addUser({ username, email, name: username });
      return { id: user.id, token: tokens.sign(user, 3600) };
    },

    async call(user: { token: string }, method: string, path: string, body?: unknown) {
      const response = await fetch(`${serverOf().url}${path}`, {
        method,
        headers: { Authorization: `Bearer ${user.token}`, 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return {
        status: response.status,
        headers: response.headers,
        body: (await response.json()) as Record<string, unknown>,
      };
    },

    /** A control call that must succeed; its answer. */
    async control(path: string, body: unknown) {
      const response = await fetch(`${serverOf().url}/__control/${path}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
      assert.equal(response.status, 200, await response.clone().text());
      return (await response.json()) as Record<string, unknown>;
    },
  };
}

/** A REST call to the server at `base`, with an access token when given: status and JSON answer. */
export async function restCall(
  base: string,
  method: string,
  path: string,
  body?: unknown,
  token?: string,
) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: {
      'Content-Type': 'application/json',
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as Record<string, any> };
}

/** A gateway connection that never reconnects by itself. */
export function gatewaySocket(
  url: string,
  jwt: unknown,
  extra: Record<string, unknown> = {},
): Socket {
  return io(url, {
    auth: { jwt },
    transports: ['websocket'],
    reconnection: false,
    forceNew: true,
    ...extra,
  });
}

/** The next payload of the event, or a failure when none comes in time. */
export function next<T = Record<string, unknown>>(
  socket: Socket,
  event: string,
  ms = 2000,
): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${event} within ${ms} ms`)), ms);
    socket.once(event, (payload: T) => {
      clearTimeout(timer);
      resolve(payload);
    });
  });
}
