// The authentication session: who is signed in and the tokens that prove it.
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
import { authState, signedInUserId } from './state';
import { getRefreshToken, getSessionId } from './storage';
import { resetError } from './store';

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
export { authActions, useAuthStore, type AuthStore } from './store';
export { useTokenRefresh } from './tokenRefresh';
