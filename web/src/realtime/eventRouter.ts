// Hands each server event to the processors registered for it, in registration order. A failing
// processor is logged and never keeps the next one from running.
import { createLogger } from '../lib/logger';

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

function isThenable(value: unknown): value is PromiseLike<unknown> {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { then?: unknown }).then === 'function'
  );
}

export class EventRouter {
  private readonly processors = new Map<string, Processor[]>();
  private context: RouterContext = { userId: '', queryClient: null };

  register(event: string, processor: Processor): void {
    const list = this.processors.get(event);
    if (list) list.push(processor);
    else this.processors.set(event, [processor]);
  }

  /** True when some processor takes the event. */
  handles(event: string): boolean {
    return this.processors.has(event);
  }

  dispatch(event: string, payload: unknown): void {
    const list = this.processors.get(event);
    if (!list) return;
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

  setContext(partial: Partial<RouterContext>): void {
    this.context = { ...this.context, ...partial };
  }

  getContext(): RouterContext {
    return this.context;
  }
}

export const eventRouter = new EventRouter();
