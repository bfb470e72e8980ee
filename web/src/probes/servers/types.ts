// What the server store probe page offers on window.serversProbe. Imports nothing of the app, so
// the browser suites and benchmarks can import it.
export interface ServersProbeState {
  servers: { id: string; name: string }[];
  currentServerId: string | null;
  bulkLoadedAt: number | null;
  unreadTotals: Record<string, number>;
  paths: string[];
  dialogs: [string, string][];
}

export interface ServersProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  state(): ServersProbeState;
  select(serverId: string): void;
  create(name: string): Promise<{ success: boolean; serverId?: string; error?: string }>;
  join(code: string): Promise<{ success: boolean; error?: string }>;
  leave(serverId: string): Promise<{ success: boolean; error?: string }>;
  remove(serverId: string): Promise<{ success: boolean; error?: string }>;
  /**
   * Hydrates a synthetic SESSION_READY of servers x channels `rounds` times, and runs the same
   * payload through a plain fold (the same records and permission sets, no store) and through the
   * router's check alone: the page-thread time of each, in ms.
   */
  benchHydration(
    servers: number,
    channels: number,
    rounds: number,
  ): { hydrateMs: number[]; plainMs: number[]; validateMs: number[] };
}

declare global {
  interface Window {
    serversProbe?: ServersProbe;
  }
}
