// Joins the authentication session, the realtime gateway and the stores, which know nothing of each other.
import { subscribe } from 'valtio';
import { authState, getJWT, registerSessionServices } from '../features/auth';
import {
  bindPermissionSession,
  resetPermissionState,
} from '../features/permissions/permissionStore';
import { bindPermissionServerHost } from '../features/permissions/serverHost';
import {
  isManualUnread,
  markChannelAsRead,
  resetChannelState,
  resetMemberListWindow,
  resetMemberProc,
  resetServerStore,
  resetUnreadState,
  serverStoreState,
  setManualUnread,
} from '../features/servers';
import { wireMessages } from '../features/messages/wire';
import { registerAutoAckSources } from '../realtime/autoAck';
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
  registerUserScopedReset('channels', () => {
    resetChannelState();
    resetUnreadState();
  });
  registerUserScopedReset('members', () => {
    resetMemberListWindow();
    resetMemberProc();
  });
  wireMessages();
  registerAutoAckSources({
    subscribe: (listener) => subscribe(serverStoreState, listener),
    currentChannelId: () => serverStoreState.currentChannel?.id ?? null,
    isManualUnread,
    clearManualUnread: (channelId) => setManualUnread(channelId, false),
    unreadCount: (channelId) => serverStoreState.unreadCounts[channelId] ?? 0,
    markChannelAsRead,
  });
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
