// Channels, categories and unread counts: halves of the one server store.
export {
  categoryActions,
  categoryPendingNonces,
  channelActions,
  channelPendingNonces,
  resetChannelState,
  UNCATEGORIZED,
} from './channelActions';
export { channelProc } from './channelProc';
export { bindChannelHandoffs, type ChannelHandoffs } from './handoffs';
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
