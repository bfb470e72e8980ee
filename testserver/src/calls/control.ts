// Control calls of the call signalling for tests: withhold the answer to "voiceConnect", script
// "voiceError" answers, send events to a user's call-signalling connections, drop them, refuse
// their handshakes, count the handshakes, and list the calls going on.
import { CONTROL_PREFIX } from '../control';
import { callUserRoom, type Gateway } from '../gateway/gateway';
import { invalid, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import { isJsonObject, type JsonObject, type Route } from '../routes';
import type { World } from '../world';
import { publicCall } from './registry';

const PREFIX = `${CONTROL_PREFIX}calls`;
const EVENT_NAME = /^[A-Za-z][A-Za-z0-9_:.-]{0,63}$/;
const CODE = /^[A-Z][A-Z0-9_]{0,63}$/;
const MAX_TIMES = 100;

type UserHandler = (body: JsonObject, userId: string, world: World) => Reply;

function forUser(handler: UserHandler): Route['handle'] {
  return ({ body, world }) => {
    if (!isJsonObject(body)) return invalid('Expected a JSON object');
    if (!isId(body.userId) || !world.users.has(body.userId)) return notFound('User');
    return handler(body, body.userId, world);
  };
}

function scriptErrors(body: JsonObject, userId: string, world: World): Reply {
  if (typeof body.code !== 'string' || !CODE.test(body.code)) {
    return invalid('code must be an upper-case error code');
  }
  const message = body.message ?? 'Voice connect failed';
  if (typeof message !== 'string') return invalid('message must be text');
  const times = body.times ?? 1;
  if (!Number.isInteger(times) || (times as number) < 1 || (times as number) > MAX_TIMES) {
    return invalid(`times must be a whole number from 1 to ${MAX_TIMES}`);
  }
  const queued = world.calls.faults.voiceErrors.get(userId) ?? [];
  for (let i = 0; i < (times as number); i += 1) queued.push({ code: body.code, message });
  world.calls.faults.voiceErrors.set(userId, queued);
  return ok({ queued: queued.length });
}

export function callControlRoutes(gateway: Gateway): readonly Route[] {
  return [

    {
      method: 'GET',
      path: PREFIX,
      handle: ({ world }) => ok({ calls: [...world.calls.calls.values()].map(publicCall) }),
    },
    {
      method: 'POST',
      path: `${PREFIX}/withhold`,
      handle: forUser((body, userId, world) => {
        if (typeof body.withhold !== 'boolean') return invalid('withhold must be true or false');
        if (body.withhold) world.calls.faults.withheld.add(userId);
        else world.calls.faults.withheld.delete(userId);
        return ok({ withhold: body.withhold });
      }),
    },
    { method: 'POST', path: `${PREFIX}/voice-errors`, handle: forUser(scriptErrors) },
    {
      method: 'DELETE',
      path: `${PREFIX}/faults`,
      handle({ world }) {
        world.calls.faults.withheld.clear();
        world.calls.faults.voiceErrors.clear();
        gateway.refuseCalls(false);
        return { status: 204 };
      },
    },
    {
      method: 'POST',
      path: `${PREFIX}/events`,
      handle: forUser((body, userId) => {
        if (typeof body.event !== 'string' || !EVENT_NAME.test(body.event)) {
          return invalid('event must be an event name');
        }
        const payload = body.payload ?? {};
        if (!isJsonObject(payload)) return invalid('payload must be a JSON object');
        return ok({ sent: gateway.toRoom(callUserRoom(userId), body.event, payload) });
      }),
    },
    {
      method: 'POST',
      path: `${PREFIX}/drop`,
      handle: forUser((_body, userId) => ok({ dropped: gateway.dropCalls(userId) })),
    },
    {
      method: 'POST',
      path: `${PREFIX}/refuse`,
      handle({ body }) {
        if (!isJsonObject(body) || typeof body.refuse !== 'boolean') {
          return invalid('refuse must be true or false');
        }
        gateway.refuseCalls(body.refuse);
        return ok({ refuse: body.refuse });
      },
    },
    {
      method: 'GET',
      path: `${PREFIX}/handshakes`,
      handle: () => ok({ handshakes: gateway.callHandshakes }),
    },
    {
      method: 'DELETE',
      path: `${PREFIX}/handshakes`,
      handle() {
        gateway.callHandshakes.length = 0;
        return { status: 204 };
      },
    },
  ];
}
