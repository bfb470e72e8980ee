// The authentication store as views read it: its state and every operation on it.
import { createStoreHook, type StoreView } from '../../lib/storeHook';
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
  updateUserProfile,
} from './profiles';
import { getJWT, refreshAccessToken } from './session';
import { authState, type AuthState } from './state';
import { getRefreshToken, getSessionId } from './storage';

export function resetError(): void {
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

export type AuthStore = StoreView<AuthState, typeof authActions>;

export const useAuthStore = createStoreHook(authState, authActions);

