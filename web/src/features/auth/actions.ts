// Sign-in, registration, start-up restore, sign-out and account deletion.
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock, sleep } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { mergeUserProfile } from '../../lib/records/normalise';
import type { User } from '../../lib/records/types';
import { authPost, type AuthAnswer } from './authPost';
import { getUserById } from './profiles';
import { endLocalSession, forceLocalLogout, getJWT, isDefinitiveRejection } from './session';
import { sessionServices } from './sessionServices';
import { authState, sessionGeneration, setSignedIn, setSignedOut } from './state';
import { clearSession, getRefreshToken, getSessionId, storeSession } from './storage';
import { userFromToken } from './tokens';
import { isRecord, nonEmptyText } from '../../lib/guards';
import { errorText } from '../../lib/result';

const logger = createLogger('AuthActions');

const RACE_RETRIES = 3;
const RACE_RETRY_DELAY_MS = 150;
/** Delays of the per-user services after a restore, counted from the gateway's connect. */
export const STAGGER_MS = { voiceState: 50, callSignalling: 100, notifications: 200 } as const;
const DEFAULT_GRACE_DAYS = 14;

export interface SecondFactorRequired {
  requires2FA: true;
  email: string;
  /** Handed back only so the second step can send it again; the store never keeps it. */
  password: string;
  userId: string;
  error: '2FA verification required';
}

export interface EmailNotVerified {
  emailNotVerified: true;
  email: string;
  message: string;
}

export interface AccountPendingDeletion {
  accountPendingDeletion: true;
  email: string;
  restoreToken: string;
  hardDeleteAt: string;
  message: string;
}

export type LoginResult =
  boolean | SecondFactorRequired | EmailNotVerified | AccountPendingDeletion;

export type RegisterResult =
  { success: false; error: string } | { success: true; autoLoggedIn: boolean; message?: string };

/** An Error that carries the refusal's code and, for "OWNS_SERVERS", the servers. */
export class AccountDeletionError extends Error {
  readonly code: string | undefined;
  readonly servers: unknown[] | undefined;

  constructor(message: string, code: string | undefined, servers?: unknown[]) {
    super(message);
    this.name = 'AccountDeletionError';
    this.code = code;
    this.servers = servers;
  }
}

function failureText(answer: AuthAnswer, fallback: string): string {
  return nonEmptyText(answer.message) ?? nonEmptyText(answer.error) ?? fallback;
}

function pendingDeletion(answer: AuthAnswer, email: string): AccountPendingDeletion | null {
  if (answer.error !== 'ACCOUNT_PENDING_DELETION' || !nonEmptyText(answer.restoreToken)) return null;
  return {
    accountPendingDeletion: true,
    email,
    restoreToken: answer.restoreToken as string,
    hardDeleteAt: nonEmptyText(answer.hardDeleteAt) ?? '',
    message: nonEmptyText(answer.message) ?? 'This account is scheduled for deletion.',
  };
}

/** Copies a fetched profile over the signed-in user while that same session lasts. */
function fetchOwnProfile(userId: string, apply: (user: User, profile: User) => User): void {
  const started = sessionGeneration();
  getUserById(userId).then(
    (profile) => {
      const user = authState.user;
      if (sessionGeneration() === started && user?.id === userId) {
        authState.user = apply(user, profile);
      }
    },
    (error: unknown) => logger.warn('Fetching the own profile failed:', error),
  );
}

function startStaggered(userId: string): void {
  const started = sessionGeneration();
  const later = (ms: number, step: () => void) =>
    clock.setTimeout(() => {
      if (sessionGeneration() === started) step();
    }, ms);
  sessionServices.connectGateway(userId);
  later(STAGGER_MS.voiceState, sessionServices.initializeVoiceState);
  later(STAGGER_MS.callSignalling, sessionServices.initializeSocket);
  later(STAGGER_MS.notifications, sessionServices.loadPreferences);
}

/** One restore attempt; true when it lost a rotation race and should be tried again. */
async function restoreOnce(attempt: number): Promise<boolean> {
  const refreshToken = getRefreshToken();
  if (!refreshToken) {
    setSignedOut();
    return false;
  }
  const answer = await authPost(API_ENDPOINTS.AUTH_REFRESH, { refreshToken });
  if (answer.error === 'REFRESH_TOKEN_RACE') {
    if (attempt >= RACE_RETRIES) {
      logger.warn(
        `initialize: gave up after ${RACE_RETRIES} RACE retries — leaving token in storage for next reload`,
      );
      setSignedOut();
      return false;
    }
    logger.info(
      `initialize: lost rotation race (attempt ${attempt + 1}/${RACE_RETRIES}) — retrying with fresh token`,
    );
    return true;
  }
  if (!answer.success || !answer.accessToken || !answer.refreshToken) {
    if (isDefinitiveRejection(answer.error)) {
      logger.warn('initialize: definitive refresh rejection, clearing session:', answer.error);
      clearSession();
    } else {
      logger.warn('initialize: transient refresh failure, keeping token for retry:', answer.error);
    }
    setSignedOut();
    return false;
  }
  const user = userFromToken(answer.accessToken);
  if (!user) {
    clearSession();
    setSignedOut();
    return false;
  }
  storeSession(answer.refreshToken, answer.sessionId);
  setSignedIn(user, answer.accessToken);
  authState._isInitializing = false;
  startStaggered(user.id);
  fetchOwnProfile(user.id, (current, profile) => ({ ...current, ...profile }));
  return false;
}

/** Start-up restore from the stored refresh token. */
export async function initialize(attempt = 0): Promise<void> {
  if (authState._isInitializing) {
    logger.info('Auth store initialization already in progress, skipping...');
    return;
  }
  authState._isInitializing = true;
  let retry = false;
  try {
    retry = await restoreOnce(attempt);
  } catch (error) {
    logger.error('Initialize network error (keeping refresh token for retry):', error);
    setSignedOut();
  } finally {
    authState._isInitializing = false;
  }
  if (retry) {
    await sleep(RACE_RETRY_DELAY_MS);
    await initialize(attempt + 1);
  }
}

/** Finishes every successful sign-in: services first, then the signed-in state. */
export function completeLogin(user: User, accessToken: string): boolean {
  try {
    sessionServices.connectGateway(user.id);
    sessionServices.initializeVoiceState();
    sessionServices.initializeSocket();
    setSignedIn(user, accessToken);
    fetchOwnProfile(user.id, (current, profile) => ({
      ...current,
      ...(nonEmptyText(profile.avatarUrl) ? { avatarUrl: profile.avatarUrl } : {}),
      ...(nonEmptyText(profile.username) ? { username: profile.username } : {}),
    }));
    return true;
  } catch (error) {
    logger.error('Complete login error:', error);
    authState.error = errorText(error, 'Failed to complete login');
    authState.isLoading = false;
    return false;
  }
}

function signedInUser(answer: AuthAnswer): User | null {
  const user = userFromToken(answer.accessToken as string);
  if (!user) return null;
  return isRecord(answer.profile) ? mergeUserProfile(user, answer.profile) : user;
}

export async function login(email: string, password: string): Promise<LoginResult> {
  authState.isLoading = true;
  authState.error = null;
  try {
    const answer = await authPost(API_ENDPOINTS.AUTH_LOGIN, { email, password });
    if (answer.requires2FA) {
      authState.isLoading = false;
      return {
        requires2FA: true,
        email,
        password,
        userId: nonEmptyText(answer.userId) ?? '',
        error: '2FA verification required',
      };
    }
    if (answer.error === 'EMAIL_NOT_VERIFIED') {
      authState.isLoading = false;
      return {
        emailNotVerified: true,
        email,
        message: nonEmptyText(answer.message) ?? 'Please verify your email address before signing in.',
      };
    }
    const pending = pendingDeletion(answer, email);
    if (pending) {
      authState.isLoading = false;
      return pending;
    }
    if (!answer.success || !answer.accessToken || !answer.refreshToken) {
      authState.error = failureText(answer, 'Login failed');
      authState.isLoading = false;
      return false;
    }
    const user = signedInUser(answer);
    if (!user) {
      authState.error = 'Invalid token received';
      authState.isLoading = false;
      return false;
    }
    storeSession(answer.refreshToken, answer.sessionId);
    return completeLogin(user, answer.accessToken);
  } catch (error) {
    logger.error('Login error:', error);
    authState.error = errorText(error, 'Login failed');
    authState.isLoading = false;
    return false;
  }
}

/** The second step of a sign-in with a one-time code. Throws on failure. */
export async function completeMFALogin(
  email: string,
  password: string,
  _challengeId: string,
  code: string,
): Promise<true | AccountPendingDeletion> {
  try {
    const answer = await authPost(API_ENDPOINTS.AUTH_LOGIN, { email, password, totpCode: code });
    const pending = pendingDeletion(answer, email);
    if (pending) return pending;
    if (!answer.success || !answer.accessToken || !answer.refreshToken) {
      throw new Error(failureText(answer, '2FA verification failed'));
    }
    const user = signedInUser(answer);
    if (!user) throw new Error('Invalid token');
    storeSession(answer.refreshToken, answer.sessionId);
    if (!completeLogin(user, answer.accessToken)) {
      throw new Error(authState.error ?? 'Failed to complete login');
    }
    return true;
  } catch (error) {
    logger.error('MFA login error:', error);
    throw error;
  }
}

const USERNAME = /^[a-zA-Z0-9_-]+$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function refuseRegistration(error: string): RegisterResult {
  authState.error = error;
  authState.isLoading = false;
  return { success: false, error };
}

export async function register(
  email: string,
  password: string,
  name: string,
  username: string,
): Promise<RegisterResult> {
  authState.isLoading = true;
  if (password.length < 8) return refuseRegistration('Password must be at least 8 characters long');
  if (!USERNAME.test(username)) {
    return refuseRegistration(
      'Username can only contain letters, numbers, underscores, and hyphens',
    );
  }
  if (!EMAIL.test(email)) return refuseRegistration('Please enter a valid email address');
  try {
    const answer = await authPost(API_ENDPOINTS.AUTH_REGISTER, { name, username, email, password });
    if (!answer.success) return refuseRegistration(failureText(answer, 'Registration failed'));
    const user =
      answer.accessToken && answer.refreshToken ? userFromToken(answer.accessToken) : null;
    if (user && answer.accessToken && answer.refreshToken) {
      storeSession(answer.refreshToken, answer.sessionId);
      completeLogin(user, answer.accessToken);
      return { success: true, autoLoggedIn: true };
    }
    authState.isLoading = false;
    return {
      success: true,
      autoLoggedIn: false,
      message: nonEmptyText(answer.message) ?? 'Account created successfully! Please login.',
    };
  } catch (error) {
    return refuseRegistration(errorText(error, 'Registration failed'));
  }
}

/** Ends the session on the server (best effort) and everywhere in this browser, once. */
export async function logout(): Promise<void> {
  authState.isLoading = true;
  let token: string | null = null;
  const sessionId = getSessionId();
  try {
    token = await getJWT();
  } catch (error) {
    logger.warn('Logout could not get a token (signing out locally anyway):', error);
  }
  // Locally first, so a revocation that reaches this tab meanwhile finds nothing left to end.
  endLocalSession();
  authState.isLoading = false;
  if (!token) return;
  try {
    await authPost(API_ENDPOINTS.AUTH_LOGOUT, { sessionId }, token);
  } catch (error) {
    logger.warn('Logout request failed (signed out locally anyway):', error);
  }
}

export async function deleteAccount(
  currentPassword: string,
  reason?: string,
): Promise<{ hardDeleteAt: string; graceDays: number }> {
  const token = await getJWT();
  if (!token) throw new Error('Not signed in');
  const answer = await authPost(
    API_ENDPOINTS.AUTH_DELETE_ACCOUNT,
    reason === undefined ? { currentPassword } : { currentPassword, reason },
    token,
  );
  if (!answer.success) {
    const servers =
      answer.error === 'OWNS_SERVERS' && Array.isArray(answer.servers) ? answer.servers : undefined;
    throw new AccountDeletionError(
      failureText(answer, 'Failed to delete account'),
      nonEmptyText(answer.error),
      servers,
    );
  }
  endLocalSession();
  const graceDays = answer.graceDays;
  return {
    hardDeleteAt: nonEmptyText(answer.hardDeleteAt) ?? '',
    graceDays:
      typeof graceDays === 'number' && Number.isFinite(graceDays) ? graceDays : DEFAULT_GRACE_DAYS,
  };
}

export async function restoreAccount(restoreToken: string): Promise<boolean> {
  const answer = await authPost(API_ENDPOINTS.AUTH_RESTORE_ACCOUNT, { restoreToken });
  if (!answer.success) throw new Error(failureText(answer, 'Failed to restore account'));
  if (!answer.accessToken || !answer.refreshToken) return false;
  const user = userFromToken(answer.accessToken);
  if (!user) throw new Error('Invalid token received after restore');
  storeSession(answer.refreshToken, answer.sessionId);
  return completeLogin(user, answer.accessToken);
}

export { forceLocalLogout };
