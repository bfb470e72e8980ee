// The call store: calls heard of, the call the user is in, the voice connection's phases.
export {
  cancelCall,
  clearCallIntent,
  createCall,
  forgetCallRequests,
  ignoreCall,
  joinCall,
  leaveCall,
  resetDeviceState,
  type CreatedCall,
  type JoinOptions,
} from './actions';
export { ACTIVE_CALL_KEY } from './activeCallRecord';
export {
  clearPendingRinging,
  handleCallCreate,
  handleCallDelete,
  handleCallsSync,
  handleCallUpdate,
  markInitiatedRecipients,
  updateCallParticipants,
} from './collections';
export { callProc, callVoiceProc, handleVoiceChannelMove } from './handlers';
export { useCallStore, useVoiceConnection, type VoiceConnectionView } from './hooks';
export { initializeSocket, installCallWindowListeners } from './listeners';
export { emitOverlayEvent } from './overlayFeed';
export { callPorts, type CallPorts, type MediaRoomPort, type VoiceMediaPort, type VoiceSyncPort } from './ports';
export { channelKey, dmPairKey, normaliseCall, type Call, type CallParticipant } from './record';
export { attemptVoiceReconnect, onRoomDisconnected } from './reconnect';
export { restoreCallSession } from './restore';
export { resetCallStore } from './reset';
export {
  callState,
  connectionState,
  reconnectState,
  setCurrentUserId,
  type CallState,
  type ConnectionState,
  type Phase,
} from './state';
export { VoiceConnectionManager } from './voiceConnection';
export { VoiceReconnect } from './voiceReconnect';
