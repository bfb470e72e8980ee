// A processor: a handler for each of its events. Each store owns its processors; compose() hands
// them to the router in the order they must run.
import type { z } from 'zod';
import type { EVENT_SCHEMAS, SchemaEventName } from '../lib/records/eventSchemas';
import type { Processor, RouterContext } from './eventRouter';
import type { EventName } from './events';

export type ProcessorTable = Partial<Record<EventName, Processor>>;

/** A processor by name, as the router registers it. */
export type NamedProcessor = readonly [name: string, table: ProcessorTable];

/** What an event's schema accepted: the payload its processor reads. */
export type EventPayload<E extends SchemaEventName> = z.output<(typeof EVENT_SCHEMAS)[E]>;

/** A processor of one event, typed by that event's schema; the router ran the schema before. */
export function accepted<E extends SchemaEventName>(_event: E, handler: Handler<E>): Processor {
  return handler as Processor;
}

export type Handler<E extends SchemaEventName> = (payload: EventPayload<E>, context: RouterContext) => unknown;

/**
 * A processor that hands its handler's failure, thrown or rejected, to `failed` instead of the
 * router. A handler that finishes at once costs no promise: most events are handled that way.
 */
export function guardedProcessor<E extends SchemaEventName>(
  event: E,
  handler: Handler<E>,
  failed: (error: unknown) => void,
): Processor {
  return accepted(event, (payload, context) => {
    let result: unknown;
    try {
      result = handler(payload, context);
    } catch (error) {
      failed(error);
      return undefined;
    }
    return isPromiseLike(result) ? Promise.resolve(result).then(undefined, failed) : undefined;
  });
}

function isPromiseLike(value: unknown): value is PromiseLike<unknown> {
  return typeof (value as { then?: unknown } | null)?.then === 'function';
}
