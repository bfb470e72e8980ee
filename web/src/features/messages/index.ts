// The message buffers and the send queue: every operation of the message views in one module.
export {
  FETCH_PAGE_SIZE,
  LRU_MAX_CHANNELS,
  MAX_BUFFER,
  MAX_CONCURRENT_SENDS,
  MAX_VISIBLE,
  SEND_MAX_RETRIES,
} from './types';
export type {
  AddressAttachment,
  Attachment,
  CallData,
  ChannelBuffer,
  Embed,
  ForwardSource,
  HistoryResult,
  Message,
  MessageAuthor,
  MessageStatus,
  PlaceholderAttachment,
  ReactionUser,
  ReplySnapshot,
  ScrollPosition,
  Segment,
  SegmentHit,
  SendPayload,
  SendQueueItem,
  SendResult,
  ServerAttachment,
  SideBuffer,
} from './types';
export {
  clearAllMessages,
  dismissGap,
  ensureBuffer,
  findInAllSegments,
  generateTempId,
  getLastMessageId,
  getReplyMessage,
  getScrollPosition,
  messageState,
  removeBuffer,
  saveScrollPosition,
} from './state';
export type { MessageState } from './state';
export {
  useActiveBuffer,
  useActiveChannelId,
  useChannelBuffer,
  useGapIndicator,
  useMessageList,
  useMessageLoading,
  useReplyState,
} from './hooks';
export type { MessageLoading } from './hooks';
export {
  fetchInitialMessages,
  fetchNewerMessages,
  fetchNewerOnReconnect,
  fetchOlderMessages,
  forceRefreshMessages,
  jumpToMessageFetch,
  prefetchNewerToBuffer,
  prefetchOlderToBuffer,
  setActiveChannel,
} from './history';
export {
  addReaction,
  bulkRemoveMessages,
  deleteRealtimeMessage,
  receiveRealtimeMessage,
  removeAllReactionsFromMessage,
  removeEmojiReactionsFromMessage,
  removeReaction,
  updateRealtimeMessage,
} from './realtimeOps';
export { flushPendingAcks, updateReadStatus } from './readAck';
export { messageProc } from './messageProc';
export { createSendPromise, enqueue, resetQueue } from './sendQueue';
export { cancelOptimisticMessage, retryMessage, sendMessage, sendWhenQueued } from './send';
export { deleteMessage, editMessage } from './edits';
export type { EditResult } from './edits';
export { fetchReplyMessage } from './reply';
export {
  groupMessages,
  GROUP_GAP_MS,
  isCallRow,
  isSystemRow,
  messageKey,
  messageTypeNumber,
  MESSAGE_TYPES,
} from './groups/grouping';
export type { DisplayItem, MessageGroupData } from './groups/grouping';
export { MessageGroup } from './groups/MessageGroup';
export { DateDivider, UnreadDivider } from './groups/Dividers';
export { MessageListProvider, parseServerRoles, useMessageListContext } from './groups/context';
export type { MessageListValues, ParsedServerRoles, ServerRole } from './groups/context';
export { isPreviewMode, messageRights, useMessageRights } from './groups/rights';
export { ReactionPickerLayer } from './actions/ReactionPickerLayer';
export { sendReaction, useMessageOperations } from './actions/useMessageOperations';
export type { ReactionHandler } from './actions/useMessageOperations';
export { markMessageUnread, messageLink } from './actions/messageActions';
export {
  enterSelectionMode,
  exitSelectionMode,
  messageSelectionState,
  selectAll,
  selectMessageRange,
  toggleMessageSelection,
  useMessageSelection,
} from './actions/selection';
export type { SavedMessageRecord } from './ports';
export { messageRow, VirtualMessageList } from './list/VirtualMessageList';
export type { ListItem, VirtualMessageListProps } from './list/VirtualMessageList';
export { ScrollToBottomButton } from './list/ListParts';
export { MessageSearchPanel } from './search/MessageSearchPanel';
export type { MessageSearchPanelProps } from './search/MessageSearchPanel';
export type { SearchResult } from './search/searchApi';
