// The authentication session: who is signed in and the tokens that prove it.
import { useSnapshot } from 'valtio';
import {
  completeLogin,
  completeMFALogin,
  deleteAccount,
  forceLocalLogout,
  initialize,
  login,
  logout,
  register,
  restoreAccount,
} from './actions';
import {
  checkUsernameExists,
  cleanupExpiredCache,
  getUserById,
  getUserByUsername,
  getUsersByIds,
  normalizeUser,
  resetAuthProfiles,
  updateUserProfile,
} from './profiles';
import { followOtherTabs, getJWT, refreshAccessToken } from './session';
import { authState, signedInUserId, type AuthState } from './state';
import { getRefreshToken, getSessionId } from './storage';

function resetError(): void {
  authState.error = null;
}

export const authActions = {
  initialize,
  login,
  completeMFALogin,
  completeLogin,
  register,
  logout,
  forceLocalLogout,
  deleteAccount,
  restoreAccount,
  refreshAccessToken,
  getJWT,
  getRefreshToken,
  getSessionId,
  getUserById,
  getUsersByIds,
  getUserByUsername,
  checkUsernameExists,
  cleanupExpiredCache,
  normalizeUser,
  updateUserProfile,
  resetError,
};

const STATE_KEYS = Object.keys(authState) as (keyof AuthState)[];

export type AuthStore = Readonly<AuthState> & typeof authActions;

export function useAuthStore(): AuthStore;
export function useAuthStore<T>(selector: (store: AuthStore) => T): T;
export function useAuthStore<T>(selector?: (store: AuthStore) => T): AuthStore | T {
  const snapshot = useSnapshot(authState) as Readonly<AuthState>;
  // Getters, so a component re-renders only for the fields it (or its selector) reads.
  const store = { ...authActions } as AuthStore;
  for (const key of STATE_KEYS) {
    Object.defineProperty(store, key, { get: () => snapshot[key], enumerable: true });
  }
  return selector ? selector(store) : store;
}

export {
  authState,
  checkUsernameExists,
  cleanupExpiredCache,
  completeLogin,
  completeMFALogin,
  deleteAccount,
  followOtherTabs,
  forceLocalLogout,
  getJWT,
  getRefreshToken,
  getSessionId,
  getUserById,
  getUserByUsername,
  getUsersByIds,
  initialize,
  login,
  logout,
  normalizeUser,
  refreshAccessToken,
  register,
  resetAuthProfiles,
  resetError,
  restoreAccount,
  signedInUserId,
  updateUserProfile,
};
export { AccountDeletionError } from './actions';
export type {
  AccountPendingDeletion,
  LoginResult,
  RegisterResult,
  SecondFactorRequired,
} from './actions';
export { sessionServicesPort, type SessionServices } from './sessionServices';
export { SESSION_REVOKED_EVENT } from './session';
export { useTokenRefresh } from './tokenRefresh';
