// The authentication session: who is signed in and the tokens that prove it.
export {
  AccountDeletionError,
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
export {
  checkUsernameExists,
  cleanupExpiredCache,
  getUserById,
  getUserByUsername,
  getUsersByIds,
  normalizeUser,
  resetAuthProfiles,
  updateUserProfile,
} from './profiles';
export { followOtherTabs, getJWT, refreshAccessToken, SESSION_REVOKED_EVENT } from './session';
export { endedElsewhere, sessionRevokedProc } from './revocation';
export { authState, signedInUserId } from './state';
export { getRefreshToken, getSessionId } from './storage';
export { authActions, resetError, useAuthStore, type AuthStore } from './store';
export type {
  AccountPendingDeletion,
  LoginResult,
  RegisterResult,
  SecondFactorRequired,
} from './actions';
export { sessionServicesPort, type SessionServices } from './sessionServices';
export { useTokenRefresh } from './tokenRefresh';
