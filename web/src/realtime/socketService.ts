// The one long-lived connection to the realtime gateway: authentication, session resume, the
// heartbeat from a worker, dead-connection detection and reconnection with back-off. Every server
// event goes to the router set with setRouter.
import { io, type Socket } from 'socket.io-client';
import { config } from '../lib/config';
import { createLogger } from '../lib/logger';
import { Backoff } from './backoff';
import { EVENTS, type EventName } from './events';
import { normalisePayload } from './normalise';
import { connectionToken, messageToken } from './session';
import { describeError } from '../lib/result';

const logger = createLogger('SocketService');

type Callback = (...args: never[]) => void;
type AnyCallback = (...args: unknown[]) => void;
type Timer = ReturnType<typeof setTimeout>;

/** The worker, or a stand-in whose terminate stops a page timer. */
interface HeartbeatHandle {
  terminate(): void;
}

const RECONNECT_REQUIRED_DEFAULT_MS = 2000;
const VISIBLE_BEAT_AFTER_MS = 5000;
const CONNECT_TIMEOUT_MS = 20_000;

function createHeartbeatWorker(): Worker {
  return new Worker(new URL('./heartbeat.worker.ts', import.meta.url), { type: 'module' });
}

let instance: SocketService | null = null;

export class SocketService {
  socket: Socket | null = null;
  isConnected = false;
  userId: string | null = null;
  serverUrl: string = config.realtimeUrl;

  heartbeatWorker: HeartbeatHandle | null = null;
  heartbeatAckTimeout: Timer | null = null;
  reconnectTimeout: Timer | null = null;
  _onVisibilityChange: (() => void) | null = null;
  _lastBeatAt = 0;

  _currentActiveServerId: string | null = null;

  // Writable so a test page can run the heartbeat faster.
  HEARTBEAT_INTERVAL = 30_000;
  HEARTBEAT_ACK_TIMEOUT = 15_000;
  CONNECTION_COOLDOWN = 2000;
  connectionAttemptTime = 0;

  backoff = new Backoff({ minDelay: 1000, maxDelay: 10_000 });

  _sessionId: string | null = null;
  _lastGlobalSeq = 0;
  readonly suppressIntents = 0;

  listeners = new Map<string, Set<Callback>>();
  _routeCallback: ((event: string, payload: unknown) => void) | null = null;
  _hasAuthenticated = false;
  _generation = 0;

  // Which `on` callbacks each connection already carries, so none is attached twice.
  private attached = new WeakMap<Socket, Set<Callback>>();
  private statusListeners = new Set<() => void>();

  constructor() {
    if (instance) return instance;
    instance = this;
  }

  connect(userId: string | null | undefined): boolean {
    if (!userId) {
      logger.error('Cannot connect: No user ID provided');
      return false;
    }
    if (this.connected() && userId === this.userId) {
      logger.log('Already connected, skipping');
      return true;
    }
    const switchingUser = this.userId !== null && userId !== this.userId;
    if (!switchingUser && Date.now() - this.connectionAttemptTime < this.CONNECTION_COOLDOWN) {
      logger.log('Connection cooldown active, skipping');
      return false;
    }
    if (switchingUser) {
      // Another user's session cannot be resumed.
      this._sessionId = null;
      this._lastGlobalSeq = 0;
    }
    this.connectionAttemptTime = Date.now();
    this.userId = userId;
    this._cleanup();
    this._generation += 1;
    logger.log(`Connecting to ${this.serverUrl}`);
    const socket = io(this.serverUrl, {
      reconnection: false,
      timeout: CONNECT_TIMEOUT_MS,
      autoConnect: true,
      forceNew: true,
      transports: ['websocket', 'polling'],
      tryAllTransports: true,
      auth: (send) => {
        connectionToken().then(
          (jwt) => send({ jwt }),
          (error: unknown) => {
            logger.warn('No token for the connection:', error);
            send({ jwt: null });
          },
        );
      },
    });
    this.socket = socket;
    this.installHandlers(socket, this._generation);
    return true;
  }

  disconnect(): void {
    logger.log('Disconnecting socket');
    this.userId = null;
    this._sessionId = null;
    this._lastGlobalSeq = 0;
    this._currentActiveServerId = null;
    this._cleanup();
  }

  connected(): boolean {
    return this.isConnected && this.socket?.connected === true;
  }

  on(event: string, callback: Callback): () => void {
    let set = this.listeners.get(event);
    if (!set) {
      set = new Set();
      this.listeners.set(event, set);
    }
    set.add(callback);
    if (this.socket) this.attach(this.socket, event, callback);
    return () => this.off(event, callback);
  }

  off(event: string, callback: Callback): void {
    this.listeners.get(event)?.delete(callback);
    if (this.socket) {
      this.socket.off(event, callback as AnyCallback);
      this.attached.get(this.socket)?.delete(callback);
    }
  }

  emit(event: string, payload?: unknown): boolean {
    const socket = this.socket;
    if (!socket || !this.connected()) {
      logger.warn(`Cannot emit ${event}: Not connected`);
      return false;
    }
    const jwt = messageToken();
    const isObject = typeof payload === 'object' && payload !== null && !Array.isArray(payload);
    socket.emit(event, isObject ? { jwt, ...payload } : { jwt, data: payload });
    return true;
  }

  setActiveServer(serverId: string | null): void {
    this._currentActiveServerId = serverId;
    if (this.connected()) this.socket?.emit('setActiveServer', { serverId });
  }

  requestServerMembers(serverId: string, offset = 0, limit = 100, online = false): boolean {
    return this.emit('REQUEST_SERVER_MEMBERS', {
      serverId,
      offset,
      limit,
      ...(online ? { online: true } : {}),
    });
  }

  requestMemberList(serverId: string, rangeStart: number, rangeEnd: number): boolean {
    return this.emit('REQUEST_MEMBER_LIST', { serverId, rangeStart, rangeEnd });
  }

  subscribeMemberRange(serverId: string, rangeStart: number, rangeEnd: number): boolean {
    return this.emit('MEMBER_LIST_SUBSCRIBE', { serverId, rangeStart, rangeEnd });
  }

  unsubscribeMemberList(serverId: string): boolean {
    return this.emit('MEMBER_LIST_UNSUBSCRIBE', { serverId });
  }

  refresh(): boolean {
    if (!this.userId) {
      logger.warn('Cannot refresh: No user ID');
      return false;
    }
    if (this.connected()) this.sendHeartbeat();
    else this._attemptReconnect();
    return true;
  }

  setRouter(route: (event: string, payload: unknown) => void): void {
    this._routeCallback = route;
  }

  /** Calls the listener whenever `isConnected` changes; answers the unsubscribe. */
  subscribeStatus(listener: () => void): () => void {
    this.statusListeners.add(listener);
    return () => this.statusListeners.delete(listener);
  }

  _cleanup(): void {
    this.stopHeartbeat();
    this.clearAckTimer();
    this.clearReconnectTimer();
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      try {
        // Listeners go first, so the old connection's own "disconnect" schedules nothing; a
        // connection still opening is closed too, or it would open later with nobody listening.
        socket.removeAllListeners();
        socket.disconnect();
      } catch (error) {
        logger.error('Error during socket cleanup', error);
      }
    }
    this.setConnected(false);
  }

  _attemptReconnect(): void {
    this.clearReconnectTimer();
    if (!this.userId) {
      logger.warn('Cannot reconnect: No user ID');
      return;
    }
    // A refused attempt must not end the retries: try again when the cooldown is over.
    const wait = this.connectionAttemptTime + this.CONNECTION_COOLDOWN - Date.now();
    if (wait > 0 && !this.connected()) {
      this.scheduleReconnect(wait);
      return;
    }
    logger.log('Attempting reconnect');
    this.connect(this.userId);
  }

  private setConnected(value: boolean): void {
    if (this.isConnected === value) return;
    this.isConnected = value;
    for (const listener of this.statusListeners) listener();
  }

  private attach(socket: Socket, event: string, callback: Callback): void {
    let set = this.attached.get(socket);
    if (!set) {
      set = new Set();
      this.attached.set(socket, set);
    }
    if (set.has(callback)) return;
    set.add(callback);
    socket.on(event, callback as AnyCallback);
  }

  private installHandlers(socket: Socket, generation: number): void {
    const current = () => generation === this._generation;
    const handle =
      <A extends unknown[]>(fn: (...args: A) => void) =>
      (...args: A) => {
        if (current()) fn(...args);
      };

    socket.on(
      'connect',
      handle(() => {
        logger.log('Connected to socket server');
        this.setConnected(true);
        this.clearReconnectTimer();
        this.backoff.reset();
        if (this.userId) {
          socket.emit('authenticate', {
            jwt: messageToken(),
            suppressIntents: this.suppressIntents,
          });
        }
        for (const [event, callbacks] of this.listeners) {
          for (const callback of callbacks) this.attach(socket, event, callback);
        }
      }),
    );

    socket.on(
      'disconnect',
      handle((reason: string) => {
        logger.log(`Disconnected: ${reason}`);
        this.setConnected(false);
        this.stopHeartbeat();
        this.clearAckTimer();
        // A wait the server asked for stays as it is.
        if (this.userId && this.reconnectTimeout === null) {
          this.scheduleReconnect(this.backoff.next());
        }
      }),
    );

    socket.on(
      'connect_error',
      handle((error: Error) => {
        logger.log(`Connection error: ${error.message}`);
        this.setConnected(false);
        if (this.userId) this.scheduleReconnect(this.backoff.next());
      }),
    );

    socket.on(
      'error',
      handle((error: unknown) => logger.error('Socket error:', error)),
    );

    socket.on(
      'ping',
      handle((_payload: unknown, ack?: (answer: unknown) => void) => {
        const timestamp = Date.now();
        ack?.({ pong: true, userId: this.userId, timestamp });
        this.emit('pong', { userId: this.userId, timestamp });
        this.sendHeartbeat();
      }),
    );

    socket.on(
      'heartbeatAck',
      handle(() => {
        logger.log('Heartbeat acknowledged');
        this.clearAckTimer();
      }),
    );

    socket.on(
      EVENTS.RECONNECT_REQUIRED,
      handle((payload?: { delay?: unknown; reason?: unknown }) => {
        const delay =
          typeof payload?.delay === 'number' && payload.delay >= 0
            ? payload.delay
            : RECONNECT_REQUIRED_DEFAULT_MS;
        const reason = typeof payload?.reason === 'string' ? payload.reason : 'unknown';
        logger.log(`Server requested reconnect (${reason}), reconnecting in ${delay}ms`);
        this.clearReconnectTimer();
        this.reconnectTimeout = setTimeout(() => {
          this.reconnectTimeout = null;
          if (!this.connected()) this._attemptReconnect();
        }, delay);
      }),
    );

    socket.on(
      'authenticated',
      handle((payload?: { sessionId?: unknown }) => this.onAuthenticated(payload)),
    );

    socket.on(
      'resumed',
      handle((payload?: { sessionId?: unknown; fullSync?: unknown }) => {
        const sessionId = typeof payload?.sessionId === 'string' ? payload.sessionId : null;
        if (sessionId && sessionId !== this._sessionId) {
          this._sessionId = sessionId;
          this._lastGlobalSeq = 0;
        }
        if (payload?.fullSync === true) {
          logger.log('Full sync required — session expired, re-fetching active channel');
          this.route('SESSION_FULL_SYNC', {});
        }
      }),
    );

    for (const [name, wire] of Object.entries(EVENTS) as [EventName, string][]) {
      if (name === 'RECONNECT_REQUIRED') continue;
      socket.on(
        wire,
        handle((payload: unknown) => {
          const normalised = normalisePayload(name, payload);
          const seq = (normalised as { _seq?: unknown } | null)?._seq;
          if (typeof seq === 'number' && seq > this._lastGlobalSeq) this._lastGlobalSeq = seq;
          this.route(name, normalised);
        }),
      );
    }
  }

  private onAuthenticated(payload?: { sessionId?: unknown }): void {
    const again = this._hasAuthenticated;
    this._hasAuthenticated = true;
    logger.log(`Authenticated successfully${again ? ' (reconnect)' : ''}`);
    this.startHeartbeat();

    const previousId = this._sessionId;
    const previousSeq = this._lastGlobalSeq;
    const sessionId = typeof payload?.sessionId === 'string' ? payload.sessionId : null;
    if (sessionId) {
      if (sessionId !== this._sessionId) this._lastGlobalSeq = 0;
      this._sessionId = sessionId;
    }
    if (previousId && previousSeq > 0) {
      this.emit('resume', { sessionId: previousId, lastSeq: previousSeq });
      logger.log(`Sent session resume: sessionId=${previousId}, lastSeq=${previousSeq}`);
    }
    if (again) this.route('SOCKET_RECONNECTED', {});
  }

  private route(event: string, payload: unknown): void {
    this._routeCallback?.(event, payload);
  }

  private scheduleReconnect(delay: number): void {
    this.clearReconnectTimer();
    this.reconnectTimeout = setTimeout(() => {
      this.reconnectTimeout = null;
      this._attemptReconnect();
    }, delay);
  }

  private clearReconnectTimer(): void {
    if (this.reconnectTimeout !== null) clearTimeout(this.reconnectTimeout);
    this.reconnectTimeout = null;
  }

  private clearAckTimer(): void {
    if (this.heartbeatAckTimeout !== null) clearTimeout(this.heartbeatAckTimeout);
    this.heartbeatAckTimeout = null;
  }

  private startHeartbeat(): void {
    this.stopHeartbeat();
    try {
      const worker = createHeartbeatWorker();
      worker.onmessage = (event: MessageEvent<{ type?: unknown }>) => {
        if (this.heartbeatWorker === worker && event.data?.type === 'beat') this.sendHeartbeat();
      };
      worker.onerror = () => {
        if (this.heartbeatWorker !== worker) return;
        logger.warn('Heartbeat worker error, falling back to main-thread interval');
        worker.terminate();
        this.startPageHeartbeat();
      };
      this.heartbeatWorker = worker;
      worker.postMessage({ type: 'start', intervalMs: this.HEARTBEAT_INTERVAL });
    } catch {
      logger.warn('Heartbeat worker unavailable, using main-thread interval');
      this.startPageHeartbeat();
    }

    const onVisibilityChange = () => {
      if (
        document.visibilityState === 'visible' &&
        Date.now() - this._lastBeatAt > VISIBLE_BEAT_AFTER_MS
      ) {
        this.sendHeartbeat();
      }
    };
    document.addEventListener('visibilitychange', onVisibilityChange);
    this._onVisibilityChange = onVisibilityChange;
  }

  private startPageHeartbeat(): void {
    const timer = setInterval(() => this.sendHeartbeat(), this.HEARTBEAT_INTERVAL);
    this.heartbeatWorker = { terminate: () => clearInterval(timer) };
    this.sendHeartbeat();
  }

  private stopHeartbeat(): void {
    this.heartbeatWorker?.terminate();
    this.heartbeatWorker = null;
    if (this._onVisibilityChange) {
      document.removeEventListener('visibilitychange', this._onVisibilityChange);
      this._onVisibilityChange = null;
    }
  }

  private sendHeartbeat(): void {
    const socket = this.socket;
    if (!socket || !this.connected()) return;
    try {
      this._lastBeatAt = Date.now();
      socket.emit('heartbeat', {
        jwt: messageToken(),
        userId: this.userId,
        activeServerId: this._currentActiveServerId,
      });
      this.clearAckTimer();
      this.heartbeatAckTimeout = setTimeout(() => {
        this.heartbeatAckTimeout = null;
        logger.warn('Heartbeat ACK timeout — ghost connection detected, reconnecting');
        this._cleanup();
        this._attemptReconnect();
      }, this.HEARTBEAT_ACK_TIMEOUT);
    } catch (error) {
      logger.error('Failed to send heartbeat', describeError(error));
    }
  }
}

export const socketService = new SocketService();
