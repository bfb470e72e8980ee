// What the channel and member store probe page offers on window.channelsProbe. Imports nothing of
// the app, so the browser suites and benchmarks can import it.
export interface ChannelsProbeState {
  signedIn: boolean;
  bulkLoadedAt: number | null;
  unreadCounts: Record<string, number>;
  serverUnreadTotals: Record<string, number>;
  members: string[];
  totalItems: number;
}

export interface MemberEventFigures {
  updateMs: number;
  presenceMs: number;
  /** SERVER_MEMBER_NICKNAME_UPDATE, one for every tenth of the other events. */
  nicknameMs: number;
  plainUpdateMs: number;
  plainPresenceMs: number;
}

export interface ChannelsProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  state(): ChannelsProbeState;
  selectServer(serverId: string): void;
  markRead(channelId: string): Promise<void>;
  showMembers(serverId: string): void;
  scrollMembers(lastVisibleIndex: number): void;
  leaveMembers(): void;
  /**
   * Applies `count` MEMBER_LIST_UPDATE "update" events and `count` PRESENCE_UPDATE events through
   * the router to a synthetic current server of `members` members: page-thread ms per event.
   */
  /** `checked` false runs the same processors behind a router that skips the schemas. */
  benchMemberEvents(members: number, count: number, checked?: boolean): MemberEventFigures;
}

declare global {
  interface Window {
    channelsProbe?: ChannelsProbe;
  }
}
