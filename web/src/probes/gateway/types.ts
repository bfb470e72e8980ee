// What the gateway probe page offers on window.gatewayProbe. Imports nothing of the app, so the
// browser suites and benchmarks can import it.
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
  /**
   * Routes a burst of synthetic events through a router with every processor registered, or
   * through a bare map of the same processors, the whole burst in one task.
   */
  benchRouter(
    count: number,
    via: 'eventRouter' | 'plain',
  ): Promise<{ totalMs: number; longTasks: number }>;
}

declare global {
  interface Window {
    gatewayProbe?: GatewayProbe;
  }
}
