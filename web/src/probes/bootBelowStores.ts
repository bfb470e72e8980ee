// The start of the test pages that run below the stores (the REST client alone, the gateway
// alone): they bind, here, the stand-in sessions and processors that compose() binds for the
// client. Kept apart from boot.ts so that these pages do not load the whole client.
import { registerSession, type SessionHooks } from '../lib/api/apiFetch';
import type { EventRouter } from '../realtime/eventRouter';
import type { NamedProcessor } from '../realtime/processors';
import { registerProcessors } from '../realtime/realtime';
import { registerRealtimeSession, type RealtimeSession } from '../realtime/session';

export function bootRestPage(session: SessionHooks): void {
  registerSession(session);
}

export function bootGatewayPage(session: RealtimeSession): void {
  registerRealtimeSession(session);
}

export function routeThrough(router: EventRouter, processors: readonly NamedProcessor[]): void {
  registerProcessors(router, processors);
}
