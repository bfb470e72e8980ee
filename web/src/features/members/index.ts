// The member half of the server store: pages, the windowed list and its processors.
export { memberActions, setMemberListRange } from './memberActions';
export {
  leaveMemberList,
  onMemberListScroll,
  resetMemberListWindow,
  showMemberList,
} from './memberListWindow';
export { memberProc, resetMemberProc } from './memberProc';
export { bindMemberPresence, type MemberPresenceSource } from './presence';
