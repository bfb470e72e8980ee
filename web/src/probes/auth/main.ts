// A test page that runs the authentication session against a running local platform server;
// never part of the web client.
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
} from '../../features/auth';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { describeError } from '../../lib/result';
import { bootProbe } from '../boot';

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

// Its type, for the suites too: ./types.ts.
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
