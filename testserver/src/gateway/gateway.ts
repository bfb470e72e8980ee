// The realtime gateway: Socket.IO on the platform server's port. A connection is admitted with a
// valid access token in the handshake, authenticates, and then receives its user's events, each
// numbered by one monotonic sequence per user so a reconnecting client can resume. A connection
// that brings no token at all is a call-signalling connection: it gets no gateway events, and its
// user is the one whose token its first message carries (every later one must carry that user's).
import type { Server as HttpServer } from 'node:http';
import { Server, type DefaultEventsMap } from 'socket.io';
import { isAllowedOrigin } from '../http';
import { newId } from '../ids';
import { sessionReadyOf } from '../servers/store';
import type { TokenSigner } from '../tokens';
import type { UserRecord, World } from '../world';

/** A feature module's answer to one client message of an authenticated connection. */
export type ClientMessageHandler = (
  userId: string,
  payload: Record<string, unknown>,
  reply: (event: string, payload: Record<string, unknown>) => void,
) => void;

/** A call-signalling connection as its message handlers see it. */
export interface CallConnection {
  socketId: string;
  userId: string;
  emit(event: string, payload: Record<string, unknown>): void;
  join(room: string): void;
  leave(room: string): void;
}

export type CallMessageHandler = (
  connection: CallConnection,
  payload: Record<string, unknown>,
) => void;

export interface CallSignalling {
  /** Messages of the call signalling, answered on any connection. */
  handlers: Map<string, CallMessageHandler>;
  /** The answer to a call message refused for its token, when it has one. */
  refused(event: string, emit: (event: string, payload: Record<string, unknown>) => void): void;
  /** Called after SESSION_READY of each authentication, to send the user's call state. */
  authenticated(userId: string, emit: (event: string, payload: Record<string, unknown>) => void): void;
}

export interface GatewayTiming {
  /** Engine.IO's own liveness check. */
  pingIntervalMs: number;
  pingTimeoutMs: number;
  /** Between RECONNECT_REQUIRED and closing the connection, so the event is delivered first. */
  reconnectCloseDelayMs: number;
  /** Events kept per user for resumes. */
  replayLimit: number;
}

export const DEFAULT_GATEWAY_TIMING: GatewayTiming = {
  pingIntervalMs: 25_000,
  pingTimeoutMs: 20_000,
  reconnectCloseDelayMs: 50,
  replayLimit: 1000,
};

export type TokenSeen = 'valid' | 'invalid' | 'none';

export interface GatewayMessage {
  /** Null for a call-signalling connection whose user is not known yet. */
  userId: string | null;
  socketId: string;
  event: string;
  /** The message without its token. */
  payload: unknown;
  token: TokenSeen;
  at: number;
}

export type ConnectionKind = 'gateway' | 'call';

export interface GatewayConnection {
  socketId: string;
  kind: ConnectionKind;
  userId: string | null;
  sessionId: string | null;
  transport: string;
  origin: string | null;
}

interface LoggedEvent {
  seq: number;
  event: string;
  payload: Record<string, unknown>;
}

interface UserStream {
  seq: number;
  log: LoggedEvent[];
  sessions: Set<string>;
  withholdAcks: boolean;
}

interface SocketData {
  kind: ConnectionKind;
  /** A call-signalling connection's user is set by its first message with a valid token. */
  userId: string | null;
  sessionId: string | null;
  /** The user's sequence when this connection authenticated: later events reach it live. */
  authSeq: number;
}

export interface Gateway {
  /** Sends an event to every authenticated connection of the user; answers its sequence. */
  inject(userId: string, event: string, payload: Record<string, unknown>): number;
  withholdAcks(userId: string, withhold: boolean): void;
  /** Closes the user's connections as a lost network would: the clients see a transport close. */
  drop(userId: string): number;
  /** RECONNECT_REQUIRED to the user's connections, then closes them. */
  requireReconnect(userId: string, delay: number | null, reason: string | null): number;
  ping(userId: string): number;
  /** Sends an event to the call-signalling connections in a room; answers how many. */
  toRoom(room: string, event: string, payload: Record<string, unknown>): number;
  /** Takes every connection out of the room. */
  clearRoom(room: string): void;
  /** Closes the user's call-signalling connections as a lost network would. */
  dropCalls(userId: string): number;
  /** While set, new call-signalling connections are refused at their handshake. */
  refuseCalls(refuse: boolean): void;
  /** When each call-signalling handshake arrived (ms), refused ones included. */
  callHandshakes: number[];
  connections(): GatewayConnection[];
  received: GatewayMessage[];
  close(): void;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function profileOf(user: UserRecord) {
  const { email: _email, ...profile } = user;
  return { ...profile, $id: user.id };
}

const ROOM = (userId: string) => `user:${userId}`;
/** The room of a user's call-signalling connections. */
export const callUserRoom = (userId: string) => `call-user:${userId}`;

export function attachGateway(
  httpServer: HttpServer,
  {
    world,
    tokens,
    handlers = new Map(),
    calls,
    lastConnectionGone,
  }: {
    world: World;
    tokens: TokenSigner;
    handlers?: Map<string, ClientMessageHandler>;
    calls?: CallSignalling;
    /** Called when a user's last gateway connection has closed. */
    lastConnectionGone?: (userId: string) => void;
  },
  timing: Partial<GatewayTiming> = {},
): Gateway {
  const t = { ...DEFAULT_GATEWAY_TIMING, ...timing };
  const streams = new Map<string, UserStream>();
  const received: GatewayMessage[] = [];
  const callHandshakes: number[] = [];
  const gateway = { received, callHandshakes } as Gateway;
  const timers = new Set<NodeJS.Timeout>();
  let refusingCalls = false;

  const io = new Server<DefaultEventsMap, DefaultEventsMap, DefaultEventsMap, SocketData>(
    httpServer,
    {
      transports: ['websocket', 'polling'],
      pingInterval: t.pingIntervalMs,
      pingTimeout: t.pingTimeoutMs,
      cors: { origin: (origin, done) => done(null, isAllowedOrigin(origin)) },
      // Browsers always send an Origin; only the app's and the dev origins may open a connection.
      allowRequest: (req, done) => {
        const origin = req.headers.origin;
        done(null, origin === undefined || isAllowedOrigin(origin));
      },
    },
  );

  const stream = (userId: string): UserStream => {
    let found = streams.get(userId);
    if (!found) {
      found = { seq: 0, log: [], sessions: new Set(), withholdAcks: false };
      streams.set(userId, found);
    }
    return found;
  };

  const userOf = (jwt: unknown): string | null => {
    if (typeof jwt !== 'string') return null;
    const verified = tokens.verify(jwt);
    return verified.ok && world.users.has(verified.claims.uid) ? verified.claims.uid : null;
  };

  io.use((socket, next) => {
    const auth: unknown = socket.handshake.auth;
    const jwt = isRecord(auth) ? auth.jwt : undefined;
    if (jwt === undefined) {
      callHandshakes.push(Date.now());
      if (refusingCalls) {
        next(new Error('Call signalling unavailable'));
        return;
      }
      socket.data = { kind: 'call', userId: null, sessionId: null, authSeq: 0 };
      next();
      return;
    }
    const userId = userOf(jwt);
    if (!userId) {
      next(new Error('Invalid or expired token'));
      return;
    }
    socket.data = { kind: 'gateway', userId, sessionId: null, authSeq: 0 };
    next();
  });

  const socketsOf = (userId: string, kind: ConnectionKind = 'gateway') =>
    [...io.sockets.sockets.values()].filter(
      (s) => s.data.userId === userId && s.data.kind === kind,
    );

  io.on('connection', (socket) => {
    const emit = (name: string, answer: Record<string, unknown>) => socket.emit(name, answer);

    // By now the closed socket is no longer listed among the user's.
    socket.on('disconnect', () => {
      const { kind, userId } = socket.data;
      if (kind === 'gateway' && userId && socketsOf(userId).length === 0) lastConnectionGone?.(userId);
    });

    // Every message but "setActiveServer" must carry a valid token of this connection's user.
    const accept = (event: string, raw: unknown): Record<string, unknown> | null => {
      const payload = isRecord(raw) ? raw : {};
      const { jwt, ...rest } = payload;
      const sender = userOf(jwt);
      const token: TokenSeen = jwt === undefined ? 'none' : sender ? 'valid' : 'invalid';
      if (socket.data.kind === 'call' && socket.data.userId === null && sender) {
        socket.data.userId = sender;
        void socket.join(callUserRoom(sender));
      }
      const userId = socket.data.userId;
      received.push({ userId, socketId: socket.id, event, payload: rest, token, at: Date.now() });
      if (event === 'setActiveServer' && socket.data.kind === 'gateway') return rest;
      return sender !== null && sender === userId ? rest : null;
    };

    const callConnection = (userId: string): CallConnection => ({
      socketId: socket.id,
      userId,
      emit,
      join: (room) => void socket.join(room),
      leave: (room) => void socket.leave(room),
    });

    socket.onAny((event: string, raw: unknown) => {
      const payload = accept(event, raw);
      const callHandler = calls?.handlers.get(event);
      if (!payload) {
        if (callHandler) calls?.refused(event, emit);
        return;
      }
      const userId = socket.data.userId as string;
      if (callHandler) {
        callHandler(callConnection(userId), payload);
        return;
      }
      if (socket.data.kind === 'call') {
        if (event === 'authenticate') emit('authenticated', { userId });
        return;
      }
      switch (event) {
        case 'authenticate':
          authenticate();
          break;
        case 'resume':
          resume(payload);
          break;
        case 'heartbeat':
          if (!stream(userId).withholdAcks) socket.emit('heartbeatAck', { timestamp: Date.now() });
          break;
        default:
          // Feature modules answer their own messages, only on an authenticated connection.
          if (socket.data.sessionId !== null) {
            handlers.get(event)?.(userId, payload, emit);
          }
          break;
      }
    });

    function authenticate() {
      const userId = socket.data.userId as string;
      const user = world.users.get(userId);
      if (!user) {
        socket.disconnect(true);
        return;
      }
      const own = stream(userId);
      const sessionId = newId();
      own.sessions.add(sessionId);
      socket.data.sessionId = sessionId;
      socket.data.authSeq = own.seq;
      void socket.join(ROOM(userId));
      socket.emit('authenticated', { sessionId });
      socket.emit('SESSION_READY', {
        sessionId,
        user: profileOf(user),
        ...sessionReadyOf(world.servers, userId),
        user_notes: world.social.notesOf(userId),
      });
      calls?.authenticated(userId, emit);
    }

    function resume({ sessionId, lastSeq }: Record<string, unknown>) {
      const own = stream(socket.data.userId as string);
      const current = socket.data.sessionId;
      if (current === null) return;
      const upTo = socket.data.authSeq;
      const oldest = own.log[0]?.seq ?? own.seq + 1;
      const resumable =
        typeof sessionId === 'string' &&
        own.sessions.has(sessionId) &&
        Number.isInteger(lastSeq) &&
        (lastSeq as number) >= 0 &&
        (lastSeq as number) <= upTo &&
        (lastSeq as number) + 1 >= Math.min(oldest, upTo + 1);
      if (resumable) {
        for (const entry of own.log) {
          if (entry.seq > (lastSeq as number) && entry.seq <= upTo) {
            socket.emit(entry.event, entry.payload);
          }
        }
      }
      socket.emit('resumed', { sessionId: current, fullSync: !resumable });
    }
  });

  const later = (fn: () => void, ms: number) => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      fn();
    }, ms);
    timers.add(timer);
  };

  gateway.inject = (userId, event, payload) => {
    const own = stream(userId);
    own.seq += 1;
    const entry = { seq: own.seq, event, payload: { ...payload, _seq: own.seq } };
    own.log.push(entry);
    if (own.log.length > t.replayLimit) own.log.splice(0, own.log.length - t.replayLimit);
    io.to(ROOM(userId)).emit(event, entry.payload);
    return own.seq;
  };
  gateway.withholdAcks = (userId, withhold) => {
    stream(userId).withholdAcks = withhold;
  };
  gateway.drop = (userId) => {
    const found = socketsOf(userId);
    for (const socket of found) socket.conn.close();
    return found.length;
  };
  gateway.requireReconnect = (userId, delay, reason) => {
    const found = socketsOf(userId);
    for (const socket of found) {
      socket.emit('RECONNECT_REQUIRED', {
        ...(delay === null ? {} : { delay }),
        ...(reason === null ? {} : { reason }),
      });
      later(() => socket.disconnect(true), t.reconnectCloseDelayMs);
    }
    return found.length;
  };
  gateway.ping = (userId) => {
    const found = socketsOf(userId);
    for (const socket of found) {
      socket.emit('ping', { timestamp: Date.now() }, (answer: unknown) => {
        received.push({
          userId,
          socketId: socket.id,
          event: 'ping:ack',
          payload: answer,
          token: 'none',
          at: Date.now(),
        });
      });
    }
    return found.length;
  };
  gateway.toRoom = (room, event, payload) => {
    io.to(room).emit(event, payload);
    return io.sockets.adapter.rooms.get(room)?.size ?? 0;
  };
  gateway.clearRoom = (room) => {
    io.in(room).socketsLeave(room);
  };
  gateway.dropCalls = (userId) => {
    const found = socketsOf(userId, 'call');
    for (const socket of found) socket.conn.close();
    return found.length;
  };
  gateway.refuseCalls = (refuse) => {
    refusingCalls = refuse;
  };
  gateway.connections = () =>
    [...io.sockets.sockets.values()].map((socket) => {
      const data = socket.data;
      return {
        socketId: socket.id,
        kind: data.kind,
        userId: data.userId,
        sessionId: data.sessionId,
        transport: socket.conn.transport.name,
        origin: socket.handshake.headers.origin ?? null,
      };
    });
  gateway.close = () => {
    for (const timer of timers) clearTimeout(timer);
    timers.clear();
    io.disconnectSockets(true);
    io.engine.close();
  };
  return gateway;
}
