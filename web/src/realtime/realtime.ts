// Start-up wiring of the gateway: the router's context, the processors in the order compose()
// gives them, the router as the connection's sink, and automatic read marking.
import { createLogger } from '../lib/logger';
import { startAutoAck, type AutoAckSources } from './autoAck';
import { eventRouter, type EventRouter, type QueryCache } from './eventRouter';
import type { NamedProcessor } from './processors';
import { sessionSnapshot, watchSession } from './session';
import { socketService } from './socketService';

const logger = createLogger('Realtime');

export interface RealtimeWiring {
  queryClient: QueryCache | null;
  /** Registered in this order: where two take one event, the first runs first. */
  processors: readonly NamedProcessor[];
  autoAck: AutoAckSources;
}

let initialized = false;

function currentUserId(): string {
  return sessionSnapshot().userId ?? '';
}

export function registerProcessors(router: EventRouter, processors: readonly NamedProcessor[]): void {
  for (const [, table] of processors) {
    for (const [event, processor] of Object.entries(table)) {
      if (processor) router.register(event, processor);
    }
  }
}

export function initRealtime({ queryClient, processors, autoAck }: RealtimeWiring): EventRouter {
  if (initialized) {
    logger.log('Already initialized, updating context only');
    eventRouter.setContext({ userId: currentUserId(), queryClient });
    return eventRouter;
  }
  initialized = true;
  logger.log('Initializing realtime event system');
  eventRouter.setContext({ userId: currentUserId(), queryClient });
  registerProcessors(eventRouter, processors);
  socketService.setRouter((event, payload) => eventRouter.dispatch(event, payload));
  watchSession(() => eventRouter.setContext({ userId: currentUserId() }));
  startAutoAck(autoAck);
  logger.log('Realtime event system ready');
  return eventRouter;
}
