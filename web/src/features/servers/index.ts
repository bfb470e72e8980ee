// The server store: servers, channels, categories, unread counts, members and the member-list
// window, with its actions, its processors and the hook views read it through.
import { createStoreHook, type StoreView } from '../../lib/storeHook';
import { serverActions } from './actions';
import { serverStoreState, type ServerStoreState } from './state';

export type ServerStore = StoreView<ServerStoreState, typeof serverActions>;

export const useServerStore = createStoreHook(serverStoreState, serverActions);

export { serverActions, resetServerStore } from './actions';
export {
  bindServerAppServices,
  bindServerHandoffs,
  type ServerAppServices,
  type ServerHandoffs,
} from './handoffs';
export { handleSessionReady, hydrateServerEntry, readyProc } from './hydration';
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
export { bindChannelHandoffs, type ChannelHandoffs } from './channelHandoffs';
export {
  applyMessageAck,
  countProc,
  isManualUnread,
  markChannelAsRead,
  markDmAsRead,
  resetUnreadState,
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
export { bindMemberPresence, type MemberPresenceSource } from './presence';
