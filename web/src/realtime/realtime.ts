// Start-up wiring of the gateway: the router's context, every built processor in the fixed
// registration order, the router as the connection's sink, and automatic read marking.
import { appUpdateProc } from '../app/services/appUpdate';
import { channelProc } from '../features/servers/channelProc';
import { countProc } from '../features/servers/unread';
import { memberProc } from '../features/servers/memberProc';
import { messageProc } from '../features/messages/messageProc';
import { permissionProc } from '../features/permissions/permissionProc';
import { readyProc } from '../features/servers/hydration';
import { serverProc } from '../features/servers/serverProc';
import { createLogger } from '../lib/logger';
import { startAutoAck } from './autoAck';
import { eventRouter, type EventRouter, type QueryCache } from './eventRouter';
import { PROCESSOR_EVENTS, type ProcessorName, type ProcessorTable } from './processors';
import { reconnectProc } from './reconnectProc';
import { sessionSnapshot, watchSession } from './session';
import { socketService } from './socketService';
import { threadProc } from './threadProc';

const logger = createLogger('Realtime');

// A store that owns a processor adds it here.
const BUILT_PROCESSORS: Partial<Record<ProcessorName, ProcessorTable>> = {
  messageProc,
  serverProc,
  channelProc,
  countProc,
  MemberProc: memberProc,
  permissionProc: { PERMISSION_UPDATE: (payload, ctx) => permissionProc(payload, ctx) },
  readyProc,
  threadProc,
  reconnectProc,
  appUpdateProc,
};

let initialized = false;

function currentUserId(): string {
  return sessionSnapshot().userId ?? '';
}

export function registerProcessors(
  router: EventRouter,
  built: Partial<Record<ProcessorName, ProcessorTable>>,
): void {
  for (const [name, events] of PROCESSOR_EVENTS) {
    const table = built[name];
    if (!table) continue;
    for (const event of events) {
      const processor = table[event];
      if (processor) router.register(event, processor);
    }
  }
}

export function initRealtime(queryClient: QueryCache | null): EventRouter {
  if (initialized) {
    logger.log('Already initialized, updating context only');
    eventRouter.setContext({ userId: currentUserId(), queryClient });
    return eventRouter;
  }
  initialized = true;
  logger.log('Initializing realtime event system');
  eventRouter.setContext({ userId: currentUserId(), queryClient });
  registerProcessors(eventRouter, BUILT_PROCESSORS);
  socketService.setRouter((event, payload) => eventRouter.dispatch(event, payload));
  watchSession(() => eventRouter.setContext({ userId: currentUserId() }));
  startAutoAck();
  logger.log('Realtime event system ready');
  return eventRouter;
}
