// The frame's own state: the rail's pins and order, the shell's tabs, drag data and small texts.
export { badgeText, documentTitle, relativeTime } from './format';
export { carriesTarget, readDrop, readRailDrop, writeDmDrag, writeDrawerDrag, writeServerDrag, type DropTarget } from './dragData';
export { EMPTY_SOCIAL_VIEW, framePorts, type DmConversationRow, type FramePorts, type PresenceView, type SocialPort, type SocialView } from './ports';
export { DEFAULT_RAIL_SIZE } from './rail';
export {
  moveRailServer,
  pinServer,
  pinServerAt,
  railServersChanged,
  railSessionReady,
  railSplit,
  railState,
  resetRail,
  unpinServer,
  useRailStore,
} from './railStore';
export {
  addTab,
  closeTab,
  findAutoDmTab,
  findTabByDm,
  findTabByServer,
  followPath,
  loadTabs,
  openTabFor,
  readStoredTabs,
  resetTabs,
  setActive,
  setTabs,
  syncActiveTabLocation,
  tabRoute,
  tabState,
  useTabStore,
  TABS_KEY,
  type ServerTab,
  type TabKind,
} from './tabStore';
