// The authentication session: who is signed in and the tokens that prove it.
import { registerSession } from '../../lib/api/apiFetch';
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
import { authState } from './state';
import { getRefreshToken, getSessionId } from './storage';
import { resetError } from './store';

registerSession({ getJWT, refreshAccessToken });

export {
  authState,
  checkUsernameExists,
  cleanupExpiredCache,
  completeLogin,
  completeMFALogin,
  deleteAccount,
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
  resetError,
  restoreAccount,
  updateUserProfile,
};
export { AccountDeletionError } from './actions';
export type {
  AccountPendingDeletion,
  LoginResult,
  RegisterResult,
  SecondFactorRequired,
} from './actions';
export { registerSessionServices, type SessionServices } from './sessionServices';
export { SESSION_REVOKED_EVENT } from './session';
export { authActions, useAuthStore, type AuthStore } from './store';
export { useTokenRefresh } from './tokenRefresh';
