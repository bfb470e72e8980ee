// The server store: servers, channels, categories, unread counts, members and the member-list
// window, with its actions, its processors and the hook views read it through.
import { createStoreHook, type StoreView } from '../../lib/storeHook';
import { resetServerStore, serverActions } from './actions';
import { resetChannelState } from './channelActions';
import { resetMemberListWindow } from './memberListWindow';
import { resetMemberProc } from './memberProc';
import { resetUnreadState } from './unread';
import type { Channel, ChannelCategory } from '../../lib/records/types';
import { channelsOf, serverStoreState, type ServerStoreState } from './state';
import { own } from '../../lib/guards';

export type ServerStore = StoreView<ServerStoreState, typeof serverActions>;

export const useServerStore = createStoreHook(serverStoreState, serverActions);

export { serverActions, resetServerStore } from './actions';
export {
  serverPorts,
  type CallPort,
  type CurrentCall,
  type MessageBufferPort,
  type SenderFields,
  type ServerPorts,
  type TagFields,
} from './ports';
export { handleSessionReady, hydrateServerEntry } from './hydration';
export { serverProc } from './serverProc';
export { serverPendingNonces, serverStoreState, type ServerStoreState } from './state';
export {
  categoryActions,
  categoryPendingNonces,
  channelActions,
  channelPendingNonces,
  resetChannelState,
  UNCATEGORIZED,
} from './channelActions';
export { channelProc } from './channelProc';
export {
  applyMessageAck,
  clearDmUnreadCount,
  countProc,
  isManualUnread,
  markChannelAsRead,
  markDmAsRead,
  resetUnreadState,
  setLocalReadState,
  setManualUnread,
  unreadActions,
  UNREAD_QUERY_ROOT,
} from './unread';
export { memberActions, setMemberListRange } from './memberActions';
export {
  leaveMemberList,
  onMemberListScroll,
  resetMemberListWindow,
  showMemberList,
} from './memberListWindow';
export { memberProc, resetMemberProc } from './memberProc';

/** Drops everything the store holds of the signed-in user. */
export function resetServerDomain(): void {
  resetServerStore();
  resetChannelState();
  resetUnreadState();
  resetMemberListWindow();
  resetMemberProc();
}

/** A server's default channel, channels and categories; null for a server the store does not hold. */
export function channelLayoutOf(serverId: string): {
  defaultChannelId?: string | null;
  channels: readonly Channel[];
  categories: readonly ChannelCategory[];
} | null {
  const server = serverStoreState.servers.find((entry) => entry.id === serverId);
  if (!server) return null;
  return {
    defaultChannelId: server.defaultChannelId,
    channels: channelsOf(serverId),
    categories: own(serverStoreState.serverCategories, serverId) ?? [],
  };
}
