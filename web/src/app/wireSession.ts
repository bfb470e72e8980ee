// Joins the authentication session and the realtime gateway, which know nothing of each other.
import { subscribe } from 'valtio';
import { authState, getJWT, registerSessionServices } from '../features/auth';
import { bindPermissionSession, resetPermissionState } from '../features/permissions/permissionStore';
import { registerUserScopedReset } from '../lib/userScope';
import { socketService } from '../realtime/socketService';
import { registerRealtimeSession } from '../realtime/session';

export function wireSession(): void {
  registerRealtimeSession({
    getJWT,
    currentToken: () => authState.jwt,
    snapshot: () => ({ isAuthenticated: authState.isAuthenticated, userId: authState.user?.$id ?? null }),
    subscribe: (listener) => subscribe(authState, listener),
  });
  registerSessionServices({
    connectGateway: (userId) => {
      socketService.connect(userId);
    },
    disconnectGateway: () => socketService.disconnect(),
  });
  bindPermissionSession(() => authState.user?.$id ?? null);
  registerUserScopedReset('permissions', resetPermissionState);
}
