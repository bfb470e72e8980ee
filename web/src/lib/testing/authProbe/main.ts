// A test page that runs the authentication session against a running local platform server.
// Built on its own (vite.authprobe.config.ts), never part of the web client. ?api=<base> sends the
// endpoint table's requests to the server under test, whose port is only known at run time.
import { subscribe } from 'valtio';
import {
  authState,
  completeMFALogin,
  getJWT,
  initialize,
  login,
  logout,
  refreshAccessToken,
  register,
  SESSION_REVOKED_EVENT,
} from '../../../features/auth';
import { apiFetch } from '../../api/apiFetch';
import { API_ENDPOINTS } from '../../api/endpoints';
import { bootProbe } from '../../../app/testing/probeBoot';
import { describeError } from '../../result';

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

bootProbe();

const status = document.getElementById('status') as HTMLElement;
const events = document.getElementById('events') as HTMLElement;
const revocations: string[] = [];

function showStatus() {
  status.textContent = authState.isLoading
    ? 'loading'
    : authState.isAuthenticated
      ? `signed in as ${authState.user?.username ?? ''}`
      : 'signed out';
}
subscribe(authState, showStatus);

window.addEventListener(SESSION_REVOKED_EVENT, (event) => {
  const reason = (event as CustomEvent<{ reason: string }>).detail.reason;
  revocations.push(reason);
  const item = document.createElement('li');
  item.textContent = `session revoked: ${reason}`;
  events.append(item);
});

window.authProbe = {
  ready: initialize(),
  state: () => ({
    isAuthenticated: authState.isAuthenticated,
    isLoading: authState.isLoading,
    userId: authState.user?.id ?? null,
    username: authState.user?.username ?? null,
    mfa: authState.user?.mfa ?? null,
    jwt: authState.jwt,
    refreshToken: localStorage.getItem('vornel_refresh_token'),
    sessionId: localStorage.getItem('vornel_session_id'),
    error: authState.error,
  }),
  register,
  login,
  completeMFALogin: (email, password, code) => completeMFALogin(email, password, '', code),
  logout,
  refresh: refreshAccessToken,
  getJWT,
  async ownProfile() {
    try {
      await apiFetch(
        `${API_ENDPOINTS.USER_PROFILE}?userId=${encodeURIComponent(authState.user?.id ?? '')}`,
      );
      return 'ok';
    } catch (error) {
      return describeError(error);
    }
  },
  revocations,
};
