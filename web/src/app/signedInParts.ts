// The signed-in side of the composition root: the stores, their processors and the realtime
// client, loaded with the first session so that the signed-out pages never carry them. Only
// re-exports: compose() joins them, nothing here registers anything.
export {
  attemptVoiceReconnect,
  callPorts,
  clearCallIntent,
  callProc,
  callState,
  connectionState,
  callVoiceProc,
  createCall,
  initializeSocket,
  installCallWindowListeners,
  joinCall,
  leaveCall,
  resetCallStore,
  setCurrentUserId,
  VoiceReconnect,
} from '../features/calls';
export { channelListPorts, resetVoiceOccupancy, voiceOccupantProc } from '../features/channelList';
export {
  applyEffectiveMute,
  applySelectedDevicesToActiveCall,
  isEffectivelyMuted,
  liveMicrophone,
  livekitState,
  restartMicrophone,
  restartScreenShare,
  applyPermissionMute,
  applyServerDeafen,
  applyServerMute,
  cleanup as cleanupMediaRoom,
  connectToRoom,
  disconnectFromRoom,
  enginePorts,
  hasLiveRoom,
  initializeRoom,
  persistVoiceMediaState,
  releaseRoom,
  resetMediaEngine,
  resetMediaState,
  setRoomFactory,
  setSelfStream,
  setSelfVideo,
  voiceFlags,
  voiceMediaState,
} from '../features/mediaEngine';
export { framePorts, railServersChanged, railSessionReady, resetRail, resetTabs } from '../features/frame';
export { channelViewPorts, ForwardMessageModal, togglePin } from '../features/channelView';
export { dmPorts } from '../features/dm';
export { composerPorts, resetDrafts, resetTyping, setTypingSelf, typingProc } from '../features/composer';
export {
  applyMicrophoneVolume,
  applyVolumeSettings,
  enumerateDevices,
  mediaSettingsPorts,
  persistSettings,
  settingsState,
  settingsStoreAdapter,
} from '../features/mediaSettings';
export { messagePorts } from '../features/messages/ports';
export { fetchNewerOnReconnect } from '../features/messages/history';
export { flushPendingAcks } from '../features/messages/readAck';
export { clearAllMessages, messageState } from '../features/messages/state';
export {
  messageBuffersForServers,
  messageReconnectSources,
  resetMessages,
} from '../features/messages/provides';
export { messageProc } from '../features/messages/messageProc';
export { messageTextPorts } from '../features/messageText/ports';
export { watchOnlineState } from '../features/messages/sendQueue';
export { onboardingServicesPort } from '../features/onboarding/services';
export { onlineChanged, presenceProc, resetPresence, setPresenceBatch } from '../features/presence';
export {
  deleteDmConversation,
  fetchFriendPresences,
  friendProc,
  friendState,
  getConversations,
  initializeFriendsData,
  loadNotes,
  resetSocialState,
  socialSnapshot,
  subscribeSocial,
  updateConversationLastMessage,
  userProc,
} from '../features/social';
export { formatJoinError, ServerModal, serverModalPorts } from '../features/serverModal';
export { settingsPorts } from '../features/settings';
export { userPanelPorts } from '../features/userPanel';
export {
  installPermissionDiagnostics,
  permissionProc,
  permissionServerHost,
  permissionSession,
  resetPermissionState,
} from '../features/permissions';
export {
  channelLayoutOf,
  channelProc,
  countProc,
  handleSessionReady,
  isManualUnread,
  leaveMemberList,
  onMemberListScroll,
  showMemberList,
  markChannelAsRead,
  memberProc,
  resetServerDomain,
  serverPorts,
  serverProc,
  serverStoreState,
  setManualUnread,
} from '../features/servers';
export { droppingProcessor, installValidationDiagnostics } from '../realtime/eventRouter';
export { accepted } from '../realtime/processors';
export { initRealtime } from '../realtime/realtime';
export { reconnectProc, reconnectSources } from '../realtime/reconnectProc';
export { registerRealtimeSession } from '../realtime/session';
export { socketService } from '../realtime/socketService';
export { threadProc } from '../realtime/threadProc';
export { appUpdateProc } from './services/appUpdate';
export { wireMessageCatchUp } from './services/messageCatchUp';
export { createRequestCache } from './boot/requestCacheClient';
