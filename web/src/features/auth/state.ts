// The observable authentication store. The access token lives only here, in memory.
import { proxy } from 'valtio';
import type { User } from '../../lib/records/types';

export interface AuthState {
  user: User | null;
  isAuthenticated: boolean;
  /** True from load until the start-up restore or a sign-in has settled. */
  isLoading: boolean;
  /** The last sign-in or registration failure, for the sign-in pages. */
  error: string | null;
  jwt: string | null;
  _isInitializing: boolean;
  userCache: Record<string, User>;
  userCacheExpiry: Record<string, number>;
  _lastCacheCleanup: number;
}

export const authState = proxy<AuthState>({
  user: null,
  isAuthenticated: false,
  isLoading: true,
  error: null,
  jwt: null,
  _isInitializing: false,
  userCache: {},
  userCacheExpiry: {},
  _lastCacheCleanup: 0,
});

/**
 * Bumped by every sign-out. Work that outlives its session (a refresh answer, a profile fetch, a
 * delayed start-up step) compares it before touching the store, so a late answer cannot bring
 * back a session the user has left.
 */
let generation = 0;

/** The signed-in user's id, or null when nobody is signed in. */
export function signedInUserId(): string | null {
  return authState.user?.$id ?? null;
}

export function sessionGeneration(): number {
  return generation;
}

export function setSignedOut(): void {
  generation += 1;
  authState.user = null;
  authState.isAuthenticated = false;
  authState.isLoading = false;
  authState.jwt = null;
}

export function setSignedIn(user: User, jwt: string): void {
  authState.user = user;
  authState.isAuthenticated = true;
  authState.isLoading = false;
  authState.jwt = jwt;
}
