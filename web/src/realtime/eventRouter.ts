// Hands each server event to the processors registered for it, in registration order, after the
// event's schema has accepted it: a refused event reaches no processor. A failing processor is
// logged and never keeps the next one from running.
import { createLogger } from '../lib/logger';
import { eventSchema } from '../lib/records/eventSchemas';
import { checkRecord, type Checked } from '../lib/records/validate';

const logger = createLogger('EventRouter');

/** The request cache, as far as the gateway uses it. */
export interface QueryCache {
  invalidateQueries(filters: { queryKey: readonly unknown[] }): unknown;
}

export interface RouterContext {
  /** The signed-in user's id, empty when signed out. */
  userId: string;
  queryClient: QueryCache | null;
}

export type Processor = (payload: unknown, context: RouterContext) => unknown;

/** Which events have a schema, and the check of one event. */
export interface EventValidator {
  covers(event: string): boolean;
  check(event: string, payload: unknown): Checked<unknown>;
}

export const schemaValidator: EventValidator = {
  covers: (event) => eventSchema(event) !== undefined,
  check: (event, payload) => {
    const schema = eventSchema(event);
    return schema ? checkRecord(schema, payload) : { ok: false, reason: 'no schema' };
  },
};

/** Refusals of one event name since the page started. */
export interface Rejection {
  event: string;
  count: number;
  lastReason: string;
}

// Processors of stores not built yet drop their events; they need no schema.
const dropping = new WeakSet<Processor>();

/** Marks a processor that takes its events only to drop them. */
export function droppingProcessor(processor: Processor): Processor {
  dropping.add(processor);
  return processor;
}

function isThenable(value: unknown): value is PromiseLike<unknown> {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { then?: unknown }).then === 'function'
  );
}

export class EventRouter {
  private readonly processors = new Map<string, Processor[]>();
  private readonly rejections = new Map<string, Rejection>();
  private context: RouterContext = { userId: '', queryClient: null };

  constructor(private readonly validator: EventValidator = schemaValidator) {}

  register(event: string, processor: Processor): void {
    const list = this.processors.get(event);
    if (list) list.push(processor);
    else this.processors.set(event, [processor]);
  }

  /** True when some processor takes the event. */
  handles(event: string): boolean {
    return this.processors.has(event);
  }

  /** Events a store takes that have no schema: the router refuses every one of them. */
  eventsWithoutSchema(): string[] {
    return [...this.processors]
      .filter(([event, list]) => !this.validator.covers(event) && !list.every((p) => dropping.has(p)))
      .map(([event]) => event);
  }

  dispatch(event: string, payload: unknown): void {
    const list = this.processors.get(event);
    if (!list) return;
    if (this.validator.covers(event)) {
      const checked = this.validator.check(event, payload);
      if (!checked.ok) return this.reject(event, checked.reason);
      this.deliver(event, list, checked.value);
    } else if (list.every((processor) => dropping.has(processor))) {
      this.deliver(event, list, payload);
    } else {
      this.reject(event, 'no schema');
    }
  }

  /** What was refused, per event name. */
  rejected(): Rejection[] {
    return [...this.rejections.values()].map((entry) => ({ ...entry }));
  }

  setContext(partial: Partial<RouterContext>): void {
    this.context = { ...this.context, ...partial };
  }

  getContext(): RouterContext {
    return this.context;
  }

  private deliver(event: string, list: readonly Processor[], payload: unknown): void {
    for (const processor of list) {
      try {
        const result = processor(payload, this.context);
        if (isThenable(result)) {
          result.then(undefined, (error: unknown) =>
            logger.error(`Async processor '${event}' rejected:`, error),
          );
        }
      } catch (error) {
        logger.error(`Processor '${event}' threw:`, error);
      }
    }
  }

  // Logged once per event name: a broken server repeats itself, the count says how often.
  private reject(event: string, reason: string): void {
    const known = this.rejections.get(event);
    if (known) {
      known.count += 1;
      known.lastReason = reason;
      return;
    }
    this.rejections.set(event, { event, count: 1, lastReason: reason });
    logger.warn(`Refused ${event}: ${reason}`);
  }
}

export const eventRouter = new EventRouter();

/** Puts window.debugEventValidation on the page: the refusals per event name, as a table. */
export function installValidationDiagnostics(target: object = globalThis): void {
  Object.assign(target, {
    debugEventValidation: () => {
      const rows = eventRouter.rejected();
      console.table(rows);
      return rows;
    },
  });
}
