// A stand-in for a socket.io-client connection: records what the client sends and lets a test
// play the server's side.
type Handler = (...args: unknown[]) => void;

export class FakeSocket {
  connected = false;
  closed = false;
  readonly sent: { event: string; payload: unknown }[] = [];
  private handlers = new Map<string, Handler[]>();
  // Every handler ever attached, kept after removeAllListeners to replay late events.
  private everAttached: { event: string; handler: Handler }[] = [];

  constructor(
    readonly url: string,
    readonly options: Record<string, unknown>,
  ) {}

  on(event: string, handler: Handler): this {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    this.everAttached.push({ event, handler });
    return this;
  }

  off(event: string, handler: Handler): this {
    this.handlers.set(
      event,
      (this.handlers.get(event) ?? []).filter((h) => h !== handler),
    );
    return this;
  }

  removeAllListeners(): this {
    this.handlers.clear();
    return this;
  }

  emit(event: string, payload?: unknown): this {
    this.sent.push({ event, payload });
    return this;
  }

  /** Times the client asked this connection to connect again. */
  reconnects = 0;

  connect(): this {
    this.reconnects += 1;
    return this;
  }

  disconnect(): this {
    this.connected = false;
    this.closed = true;
    return this;
  }

  /** The server sends an event (or the library raises one). */
  fire(event: string, ...args: unknown[]): void {
    for (const handler of this.handlers.get(event) ?? []) handler(...args);
  }

  /** An event that arrives after the client let go of this connection. */
  fireLate(event: string, ...args: unknown[]): void {
    for (const entry of this.everAttached) if (entry.event === event) entry.handler(...args);
  }

  open(): void {
    this.connected = true;
    this.fire('connect');
  }

  listenerCount(event: string): number {
    return this.handlers.get(event)?.length ?? 0;
  }

  sentOf(event: string): unknown[] {
    return this.sent.filter((m) => m.event === event).map((m) => m.payload);
  }

  /** The token the library would send with the handshake. */
  handshakeAuth(): Promise<unknown> {
    const auth = this.options.auth as (send: (data: unknown) => void) => void;
    return new Promise((resolve) => auth(resolve));
  }
}

/** The socket.io-client module for vi.mock: every socket it opens goes into `sockets`. */
export function recordingIo(sockets: FakeSocket[]) {
  return {
    io: (url: string, options: Record<string, unknown>) => {
      const socket = new FakeSocket(url, options);
      sockets.push(socket);
      return socket;
    },
  };
}
