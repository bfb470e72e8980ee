// Joins the authentication session, the realtime gateway and the stores, which know nothing of each other.
import { subscribe } from 'valtio';
import { authState, getJWT, registerSessionServices } from '../features/auth';
import {
  bindPermissionSession,
  resetPermissionState,
} from '../features/permissions/permissionStore';
import { bindPermissionServerHost } from '../features/permissions/serverHost';
import { resetServerStore, serverStoreState } from '../features/servers';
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
