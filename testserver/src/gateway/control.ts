// Control calls of the gateway for tests: inject events, withhold heartbeat acknowledgements, drop
// connections, ask for a reconnect, ping, and read what the clients sent.
import { CONTROL_PREFIX } from '../control';
import { invalid, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import { isJsonObject, type JsonObject, type Route } from '../routes';
import type { Gateway } from './gateway';

const PREFIX = `${CONTROL_PREFIX}gateway/`;
const EVENT_NAME = /^[A-Za-z][A-Za-z0-9_:.-]{0,63}$/;
const MAX_DELAY_MS = 60_000;

type Handler = (body: JsonObject, userId: string) => Reply;

// Every call names a user of the world by id.
function forUser(handler: Handler): Route['handle'] {
  return ({ body, world }) => {
    if (!isJsonObject(body)) return invalid('Expected a JSON object');
    if (!isId(body.userId) || !world.users.has(body.userId)) {
      return notFound('User');
    }
    return handler(body, body.userId);
  };
}

export function gatewayControlRoutes(gateway: Gateway): readonly Route[] {
  return [
    {
      method: 'POST',
      path: `${PREFIX}events`,
      handle: forUser((body, userId) => {
        if (typeof body.event !== 'string' || !EVENT_NAME.test(body.event)) {
          return invalid('event must be an event name');
        }
        const payload = body.payload ?? {};
        if (!isJsonObject(payload)) return invalid('payload must be a JSON object');
        return ok({ seq: gateway.inject(userId, body.event, payload) }, 201);
      }),
    },
    {
      method: 'POST',
      path: `${PREFIX}acks`,
      handle: forUser((body, userId) => {
        if (typeof body.withhold !== 'boolean') return invalid('withhold must be true or false');
        gateway.withholdAcks(userId, body.withhold);
        return ok({ withhold: body.withhold });
      }),
    },
    {
      method: 'POST',
      path: `${PREFIX}drop`,
      handle: forUser((_body, userId) => ok({ dropped: gateway.drop(userId) })),
    },
    {
      method: 'POST',
      path: `${PREFIX}reconnect-required`,
      handle: forUser((body, userId) => {
        const delay = body.delay ?? null;
        if (
          delay !== null &&
          !(Number.isInteger(delay) && (delay as number) >= 0 && (delay as number) <= MAX_DELAY_MS)
        ) {
          return invalid(`delay must be a whole number of ms up to ${MAX_DELAY_MS}`);
        }
        const reason = body.reason ?? null;
        if (reason !== null && typeof reason !== 'string') return invalid('reason must be text');
        return ok({ sent: gateway.requireReconnect(userId, delay as number | null, reason) });
      }),
    },
    {
      method: 'POST',
      path: `${PREFIX}ping`,
      handle: forUser((_body, userId) => ok({ sent: gateway.ping(userId) })),
    },
    {
      method: 'GET',
      path: `${PREFIX}received`,
      handle: () => ok({ messages: gateway.received }),
    },
    {
      method: 'DELETE',
      path: `${PREFIX}received`,
      handle() {
        gateway.received.length = 0;
        return { status: 204 };
      },
    },
    {
      method: 'GET',
      path: `${PREFIX}connections`,
      handle: () => ok({ connections: gateway.connections() }),
    },
  ];
}
