// Runs one processor as the router does: only with what the event's schema accepted.
import { schemaValidator, type RouterContext } from '../eventRouter';
import type { EventName } from '../events';
import type { ProcessorTable } from '../processors';

export function routed(
  table: ProcessorTable,
  event: EventName,
  payload: unknown,
  context: RouterContext,
): unknown {
  const checked = schemaValidator.check(event, payload);
  return checked.ok ? table[event]?.(checked.value, context) : undefined;
}
