// Every server event of the gateway, name -> wire name. Each connection subscribes to all of them:
// the processor table's events and the few no processor takes.
import { PROCESSOR_EVENTS } from './processors';

const APP_UPDATE_WIRE = {
  APP_UPDATE_STARTED: 'app:update_started',
  APP_UPDATE_COMPLETED: 'app:update_completed',
  APP_UPDATE_STOPPED: 'app:update_stopped',
} as const;

/** Events no processor takes: the gateway handles RECONNECT_REQUIRED itself. */
const UNPROCESSED = ['CALL_PERMISSION_UPDATE', 'SCREEN_SHARE_UPDATE', 'RECONNECT_REQUIRED'] as const;

type ProcessedName = (typeof PROCESSOR_EVENTS)[number][1][number];

export type EventName = ProcessedName | (typeof UNPROCESSED)[number];

const NAMES: readonly EventName[] = [
  ...new Set<EventName>(PROCESSOR_EVENTS.flatMap(([, events]) => events)),
  ...UNPROCESSED,
];

const wireName = (name: EventName): string =>
  Object.hasOwn(APP_UPDATE_WIRE, name) ? APP_UPDATE_WIRE[name as keyof typeof APP_UPDATE_WIRE] : name;

export const EVENTS: Readonly<Record<EventName, string>> = Object.freeze(
  Object.fromEntries(NAMES.map((name) => [name, wireName(name)])) as Record<EventName, string>,
);

export const EVENT_NAMES = Object.keys(EVENTS) as EventName[];
