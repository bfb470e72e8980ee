// The media room engine: the media room store, the voice media state and the engine's operations.
// The engine itself (and the media library) loads with the first room: see lazyEngine.ts.
export type { CallEngine } from './callEngine';
export {
  applyEffectiveMute,
  applyLocalDeafenToRoom,
  applySelectedDevicesToActiveCall,
  cleanup,
  connectToRoom,
  disconnectFromRoom,
  getParticipantVolume,
  hasLiveRoom,
  initializeRoom,
  liveMicrophone,
  loadMediaEngine,
  releaseRoom,
  resetMediaEngine,
  restartMicrophone,
  restartScreenShare,
  sendNetworkMetrics,
  sendPerformanceMetrics,
  setParticipantVolume,
  setRoomFactory,
  SPEAKING_WHILE_MUTED_EVENT,
  toggleCamera,
  toggleLocalDeafen,
  toggleMicrophone,
  toggleScreenShare,
  type RoomFactory,
} from './lazyEngine';
export type { EngineRoom, EngineRoomOptions, EngineLocalParticipant, EngineRemoteParticipant } from './libraryRoom';
export {
  defaultEngineSettings,
  enginePorts,
  type EngineDevice,
  type EnginePorts,
  type EngineSettings,
  type EngineSettingsPort,
  type VoiceFlagsReport,
} from './ports';
export { livekitState, type LivekitState } from './state';
export {
  applyPermissionMute,
  applyServerDeafen,
  applyServerMute,
  isEffectivelyDeafened,
  isEffectivelyMuted,
  persistVoiceMediaState,
  resetMediaState,
  setSelfStream,
  setSelfVideo,
  toggleSelfDeaf,
  toggleSelfMute,
  voiceFlags,
  voiceMediaState,
} from './voiceMediaState';
