// A test page that runs the real gateway client against a local platform server. Built on its own
// (vite.gatewayProbe.config.ts), never part of the web client. ?rt=<address> points it at the
// server under test, whose port is only known at run time.
import { eventRouter } from '../../eventRouter';
import { EVENT_NAMES } from '../../events';
import { initRealtime } from '../../realtime';
import { registerRealtimeSession, type SessionSnapshot } from '../../session';
import { socketService } from '../../socketService';

export interface Routed {
  event: string;
  payload: unknown;
  at: number;
}

export interface GatewayProbe {
  /** Signs the probe in as this user with this token and connects. */
  start(userId: string, token: string): boolean;
  /** The token the next connection and every later message carry. */
  setToken(token: string): void;
  routed(): Routed[];
  state(): { isConnected: boolean; sessionId: string | null; lastSeq: number; beats: number };
  /** Routes a burst of synthetic events; answers the figures of the run. */
  benchRouter(count: number): Promise<{ totalMs: number; longestTaskMs: number }>;
}

declare global {
  interface Window {
    gatewayProbe?: GatewayProbe;
  }
}

const address = new URLSearchParams(location.search).get('rt');
if (address) socketService.serverUrl = address;

let token: string | null = null;
let snapshot: SessionSnapshot = { isAuthenticated: false, userId: null };
const sessionListeners = new Set<() => void>();
registerRealtimeSession({
  getJWT: () => token,
  currentToken: () => token,
  snapshot: () => snapshot,
  subscribe: (listener) => {
    sessionListeners.add(listener);
    return () => sessionListeners.delete(listener);
  },
});

initRealtime(null);
const routed: Routed[] = [];
for (const name of EVENT_NAMES) {
  eventRouter.register(name, (payload) => {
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
});

// Each event in a task of its own, as events from the connection arrive.
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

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
  async benchRouter(count) {
    routed.length = 0;
    let longestTaskMs = 0;
    const started = performance.now();
    for (let i = 0; i < count; i++) {
      await nextTask();
      const taskStart = performance.now();
      const name = EVENT_NAMES[i % EVENT_NAMES.length]!;
      eventRouter.dispatch(name, { id: `e${i}`, _seq: i + 1 });
      longestTaskMs = Math.max(longestTaskMs, performance.now() - taskStart);
    }
    return { totalMs: performance.now() - started, longestTaskMs };
  },
};
