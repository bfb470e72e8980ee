// A processor: a handler for each of its events. Each store owns its processors; compose() hands
// them to the router in the order they must run.
import type { Processor } from './eventRouter';
import type { EventName } from './events';

export type ProcessorTable = Partial<Record<EventName, Processor>>;

/** A processor by name, as the router registers it. */
export type NamedProcessor = readonly [name: string, table: ProcessorTable];
