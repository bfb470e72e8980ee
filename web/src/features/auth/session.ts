// Keeping the access token fresh: one refresh in flight per tab, a short reuse window after each,
// fresh tokens taken from peer tabs, and the split between answers that end the session for good
// and failures that keep it for a later try.
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { resetUserScopedState } from '../../lib/userScope';
import { authPost } from './authPost';
import { sessionServices } from './sessionServices';
import { authState, sessionGeneration, setSignedOut } from './state';
import { clearSession, getRefreshToken, storeSession } from './storage';
import { listenToTabs, postToTabs, type TabMessage } from './tabSync';
import { expiresAt } from './tokens';

const logger = createLogger('AuthSession');

/** A refresh that settled this recently is not repeated: its token is handed out again. */
export const REUSE_WINDOW_MS = 5_000;
/** A peer tab's token this young is used instead of a refresh of our own. */
export const PEER_WINDOW_MS = 3_000;
/** How long a settled flight is still shared with callers that arrive just after it. */
const FLIGHT_LINGER_MS = 100;
/** getJWT refreshes a token that expires sooner than this. */
export const MIN_TOKEN_LIFE_MS = 30_000;

export const SESSION_REVOKED_EVENT = 'auth:session-revoked';

const DEFINITIVE_ERRORS = new Set([
  'INVALID_REFRESH_TOKEN',
  'REFRESH_TOKEN_EXPIRED',
  'REFRESH_TOKEN_REVOKED',
  'SESSION_REVOKED',
  'USER_NOT_FOUND',
  'ACCOUNT_DELETED',
  'ACCOUNT_DISABLED',
]);

/** True when a refresh answer's error ends the session for good. */
export function isDefinitiveRejection(error: unknown): boolean {
  if (typeof error !== 'string') return false;
  if (DEFINITIVE_ERRORS.has(error)) return true;
  const status = /^HTTP (\d{3})$/.exec(error)?.[1];
  if (status === undefined) return false;
  const code = Number(status);
  return code >= 400 && code <= 499 && code !== 429;
}

let lastSettledAt = 0;
let peerToken: { token: string; at: number } | null = null;
let inFlight: Promise<string | null> | null = null;

function freshPeerToken(): string | null {
  if (peerToken && clock.now() - peerToken.at < PEER_WINDOW_MS) {
    authState.jwt = peerToken.token;
    return peerToken.token;
  }
  return null;
}

/** Nothing left to end: no user, no token in memory, no refresh token stored. */
function signedOutAlready(): boolean {
  return !authState.isAuthenticated && authState.jwt === null && getRefreshToken() === null;
}

/**
 * Ends the session in this tab and tells the others, once: a sign-out that finds nothing left to
 * end (a user's "Logout All" meeting a refused refresh and the gateway's revocation) does nothing
 * and answers false.
 */
export function endLocalSession(): boolean {
  if (signedOutAlready()) return false;
  clearSession();
  setSignedOut();
  authState.error = null;
  sessionServices.disconnectGateway();
  resetUserScopedState();
  postToTabs({ type: 'logged-out', at: clock.now() });
  return true;
}

/** Ends the session in this tab (and tells the others) without asking the server. */
export function forceLocalLogout(reason: string): void {
  if (!endLocalSession()) {
    logger.info(`Already signed out — ${reason}`);
    return;
  }
  logger.warn(`Forcing local logout — ${reason}`);
  clock.setTimeout(() => {
    window.dispatchEvent(new CustomEvent(SESSION_REVOKED_EVENT, { detail: { reason } }));
  }, 0);
}

async function doRefresh(): Promise<string | null> {
  const peer = freshPeerToken();
  if (peer) return peer;
  const refreshToken = getRefreshToken();
  if (!refreshToken) {
    if (authState.isAuthenticated) forceLocalLogout('no refresh token');
    return null;
  }
  const started = sessionGeneration();
  let answer;
  try {
    answer = await authPost(API_ENDPOINTS.AUTH_REFRESH, { refreshToken });
  } catch (error) {
    logger.error('Token refresh failed (network error — keeping state):', error);
    return null;
  }
  // Signed out while the answer was on its way: it must not bring the session back.
  if (sessionGeneration() !== started) return null;
  if (answer.error === 'REFRESH_TOKEN_RACE') {
    logger.info('doRefresh: token rotated by parallel request — session preserved');
    lastSettledAt = clock.now();
    return authState.jwt;
  }
  if (!answer.success || !answer.accessToken || !answer.refreshToken) {
    if (isDefinitiveRejection(answer.error)) {
      forceLocalLogout(answer.error || 'refresh rejected');
    } else {
      logger.warn('doRefresh: transient failure, keeping session:', answer.error ?? answer.message);
    }
    return null;
  }
  storeSession(answer.refreshToken, answer.sessionId);
  authState.jwt = answer.accessToken;
  postToTabs({
    type: 'refreshed',
    accessToken: answer.accessToken,
    refreshToken: answer.refreshToken,
    sessionId: answer.sessionId ?? null,
    at: clock.now(),
  });
  return answer.accessToken;
}

/** A new access token, or null; every caller of one moment shares one request. */
export function refreshAccessToken(): Promise<string | null> {
  if (clock.now() - lastSettledAt < REUSE_WINDOW_MS && authState.jwt) {
    return Promise.resolve(authState.jwt);
  }
  const peer = freshPeerToken();
  if (peer) return Promise.resolve(peer);
  if (inFlight) return inFlight;
  const flight = doRefresh().finally(() => {
    lastSettledAt = clock.now();
    clock.setTimeout(() => {
      if (inFlight === flight) inFlight = null;
    }, FLIGHT_LINGER_MS);
  });
  inFlight = flight;
  return flight;
}

/** An access token valid for at least 30 s more, or null. */
export async function getJWT(): Promise<string | null> {
  const token = authState.jwt;
  if (token) {
    const expiry = expiresAt(token);
    if (expiry !== null && expiry - clock.now() > MIN_TOKEN_LIFE_MS) return token;
  }
  try {
    return await refreshAccessToken();
  } catch (error) {
    logger.error('Error refreshing JWT:', error);
    return null;
  }
}

function onTabMessage(message: TabMessage): void {
  if (message.type === 'refreshed') {
    authState.jwt = message.accessToken;
    peerToken = { token: message.accessToken, at: message.at };
    lastSettledAt = message.at;
    if (message.refreshToken) storeSession(message.refreshToken, message.sessionId);
    return;
  }
  if (authState.isAuthenticated) forceLocalLogout('peer tab logged out');
}

/** Follows the other tabs' fresh tokens and sign-outs; called once at start. */
export function followOtherTabs(): void {
  listenToTabs(onTabMessage);
}
