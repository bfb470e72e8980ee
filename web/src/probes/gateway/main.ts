// A test page that runs the real gateway client, below the stores and without compose(), against a
// local platform server; never part of the web client. It is the probe build's root page: the
// shell's test host embeds the build and opens its index.html.
import { activateEnglish } from '../../i18n/catalogs';
import { EventRouter, type Processor } from '../../realtime/eventRouter';
import { EVENT_NAMES, EVENTS_WITHOUT_PROCESSOR } from '../../realtime/events';
import type { NamedProcessor } from '../../realtime/processors';
import { reconnectProc } from '../../realtime/reconnectProc';
import type { SessionSnapshot } from '../../realtime/session';
import { socketService } from '../../realtime/socketService';
import { threadProc } from '../../realtime/threadProc';
import { bootGatewayPage, routeThrough } from '../bootBelowStores';
import { pointAtTestServer } from '../testServer';
import type { Routed } from './types';

// ?rt=<address>; the shell's test host also passes ?user=, &token=, &beatMs= and &report=1, since
// nothing can reach into its page from outside.
pointAtTestServer();
const params = new URLSearchParams(location.search);
const beatMs = Number(params.get('beatMs'));
if (Number.isInteger(beatMs) && beatMs > 0) socketService.HEARTBEAT_INTERVAL = beatMs;

let token: string | null = null;
let snapshot: SessionSnapshot = { isAuthenticated: false, userId: null };
const sessionListeners = new Set<() => void>();
bootGatewayPage({
  getJWT: () => token,
  currentToken: () => token,
  snapshot: () => snapshot,
  subscribe: (listener) => {
    sessionListeners.add(listener);
    return () => sessionListeners.delete(listener);
  },
});

// This page tests the connection below the stores: it records every event as the connection
// delivered it, so its router checks no schema.
const recorder = new EventRouter({ covers: () => true, check: (_event, value) => ({ ok: true, value }) });
socketService.setRouter((event, payload) => recorder.dispatch(event, payload));
const routed: Routed[] = [];
for (const name of EVENT_NAMES) {
  recorder.register(name, (payload) => {
    routed.push({ event: name, payload, at: Date.now() });
  });
}

const status = document.getElementById('status');
socketService.subscribeStatus(() => {
  if (status) status.textContent = socketService.isConnected ? 'connected' : 'down';
});

let beats = 0;
socketService.on('heartbeatAck', () => {
  beats += 1;
  report();
});

// One console line per change, for a host that prints the page's console.
function report(): void {
  if (params.get('report') !== '1') return;
  const line = {
    ...window.gatewayProbe?.state(),
    visibility: document.visibilityState,
    worker: typeof Worker !== 'undefined' && socketService.heartbeatWorker instanceof Worker,
    origin: location.origin,
  };
  console.log(`GATEWAY-PROBE ${JSON.stringify(line)}`);
}
document.addEventListener('visibilitychange', report);
socketService.subscribeStatus(report);

// Stand-ins for the stores' processors: each reads its payload as a store would.
let sink = 0;
const standIn: Processor = (payload) => {
  sink += (payload as { _seq?: number })._seq ?? 0;
};

function benchRouters() {
  const own = new Set<string>([...Object.keys(threadProc), ...Object.keys(reconnectProc)]);
  const standIns = Object.fromEntries(
    EVENT_NAMES.filter((event) => !EVENTS_WITHOUT_PROCESSOR.includes(event) && !own.has(event)).map(
      (event) => [event, standIn],
    ),
  );
  const built: NamedProcessor[] = [
    ['standIns', standIns],
    ['threadProc', threadProc],
    ['reconnectProc', reconnectProc],
  ];
  const router = new EventRouter();
  routeThrough(router, built);
  const plain = new Map<string, Processor[]>();
  for (const [, table] of built) {
    for (const [event, processor] of Object.entries(table)) {
      if (processor) plain.set(event, [...(plain.get(event) ?? []), processor]);
    }
  }
  const context = router.getContext();
  return {
    dispatch: {
      eventRouter: (event: string, payload: unknown) => router.dispatch(event, payload),
      plain: (event: string, payload: unknown) => {
        for (const processor of plain.get(event) ?? []) processor(payload, context);
      },
    },
  };
}

// Lets the long-task observer report the burst's task.
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

// The processors' dialog texts need an active catalog before any event is routed.
await activateEnglish();

// Its type, for the suites too: ./types.ts.
window.gatewayProbe = {
  start(userId, jwt) {
    token = jwt;
    snapshot = { isAuthenticated: true, userId };
    for (const listener of sessionListeners) listener();
    return socketService.connect(userId);
  },
  setToken(jwt) {
    token = jwt;
  },
  routed: () => routed,
  state: () => ({
    isConnected: socketService.connected(),
    sessionId: socketService._sessionId,
    lastSeq: socketService._lastGlobalSeq,
    beats,
  }),
  async benchRouter(count, via) {
    const { dispatch } = benchRouters();
    const route = dispatch[via];
    const payloads = Array.from({ length: count }, (_, i) => ({
      id: `e${i}`,
      channelId: 'c1',
      content: 'hello',
      _seq: i + 1,
    }));
    const names = payloads.map((_, i) => EVENT_NAMES[i % EVENT_NAMES.length]!);
    let longTasks = 0;
    const observer = new PerformanceObserver((list) => {
      longTasks += list.getEntries().length;
    });
    observer.observe({ type: 'longtask' });
    const started = performance.now();
    for (let i = 0; i < count; i++) route(names[i]!, payloads[i]);
    const totalMs = performance.now() - started;
    await nextTask();
    observer.disconnect();
    return { totalMs, longTasks };
  },
};

const autoUser = params.get('user');
const autoToken = params.get('token');
if (autoUser && autoToken) window.gatewayProbe.start(autoUser, autoToken);
