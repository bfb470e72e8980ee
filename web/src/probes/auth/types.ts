// What the authentication probe page offers on window.authProbe. Imports nothing of the app, so
// the browser suites can import it.
export interface AuthProbeState {
  isAuthenticated: boolean;
  isLoading: boolean;
  userId: string | null;
  username: string | null;
  mfa: boolean | null;
  jwt: string | null;
  refreshToken: string | null;
  sessionId: string | null;
  error: string | null;
}

export interface AuthProbe {
  /** Settles when the start-up restore has. */
  ready: Promise<void>;
  state(): AuthProbeState;
  register(email: string, password: string, name: string, username: string): Promise<unknown>;
  login(email: string, password: string): Promise<unknown>;
  completeMFALogin(email: string, password: string, code: string): Promise<unknown>;
  logout(): Promise<void>;
  refresh(): Promise<string | null>;
  getJWT(): Promise<string | null>;
  /** GET the own profile through apiFetch; answers "ok" or the failure's message. */
  ownProfile(): Promise<string>;
  /** Reasons of every "auth:session-revoked" event so far. */
  revocations: string[];
}

declare global {
  interface Window {
    authProbe?: AuthProbe;
  }
}
