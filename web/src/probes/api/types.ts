// What the apiFetch probe page offers on window.apiProbe. Imports nothing of the app, so the
// browser suites and benchmarks can import it.
export interface ProbeFetchOptions {
  auth?: boolean | 'optional';
  retries?: number;
}

export interface ApiProbe {
  /** The token getJWT answers, and the one a refresh hands out next. */
  setSession(token: string | null, refreshed?: string | null): void;
  /** Fetches a user's profile and lists the outcome on the page; resolves to the listed text. */
  profile(userId: string, options?: ProbeFetchOptions): Promise<string>;
  /** The same call, unlisted: the benchmark's subject. */
  fetchProfile(userId: string): Promise<unknown>;
  /** Plain fetch of the same address: the benchmark's baseline. */
  plainProfile(userId: string, token: string): Promise<unknown>;
  /**
   * Makes every fetch of the page answer this JSON body at once, without the network, so the
   * benchmark sees the client's own cost; null puts the real fetch back.
   */
  stubFetch(body: string | null): void;
}

declare global {
  interface Window {
    apiProbe?: ApiProbe;
  }
}
