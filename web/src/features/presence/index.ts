// The presence map of users, with its realtime processor.
export {
  getPresence,
  isOnline,
  onlineChanged,
  presenceProc,
  presenceState,
  resetPresence,
  setPresenceBatch,
  updatePresence,
  usePresenceStore,
} from './state';
