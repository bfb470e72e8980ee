// Joins the stores, the session, the gateway and the app services, which know nothing of each other.
import { subscribe } from 'valtio';
import { authState, getJWT, registerSessionServices } from '../features/auth';
import {
  bindPermissionSession,
  resetPermissionState,
} from '../features/permissions/permissionStore';
import { bindPermissionServerHost } from '../features/permissions/serverHost';
import { bindServerAppServices } from '../features/servers/handoffs';
import { resetServerStore, serverStoreState } from '../features/servers';
import { showConfirm, showError, showSuccess } from './services/alerts';
import { navigateTo } from './services/navigation';
import { registerUserScopedReset } from '../lib/userScope';
import { socketService } from '../realtime/socketService';
import { registerReconnectSources } from '../realtime/reconnectProc';
import { registerRealtimeSession } from '../realtime/session';

export function wireSession(): void {
  registerRealtimeSession({
    getJWT,
    currentToken: () => authState.jwt,
    snapshot: () => ({
      isAuthenticated: authState.isAuthenticated,
      userId: authState.user?.$id ?? null,
    }),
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
  registerUserScopedReset('servers', resetServerStore);
  registerReconnectSources({
    currentServerId: () => serverStoreState.currentServer?.id ?? null,
    memberListRange: (serverId) => serverStoreState.memberListRange[serverId] ?? null,
  });
  bindServerAppServices({
    navigateTo,
    showError: (title, message) => void showError(title, message),
    showSuccess: (message) => void showSuccess(undefined, message),
    showConfirm: async ({ title, message, confirmText }) =>
      (await showConfirm(title, message, confirmText)).isConfirmed,
    viewportWidth: () => window.innerWidth,
  });
  bindPermissionServerHost({
    getCurrentServer: () => serverStoreState.currentServer,
    replaceCurrentServer: (server) => {
      serverStoreState.currentServer = server;
      serverStoreState.servers = serverStoreState.servers.map((entry) =>
        entry.id === server.id ? server : entry,
      );
    },
    getMemberListRange: (serverId) => serverStoreState.memberListRange[serverId] ?? null,
    requestMemberList: (serverId, start, end) =>
      void socketService.requestMemberList(serverId, start, end),
  });
}
