// What the message timeline probe page offers on window.timelineProbe. Imports nothing of the
// app, so the browser suites can import it.
export interface TimelineView {
  ids: string[];
  contents: string[];
  /** Each message's reactions: emoji and how many reacted so. */
  reactions: Record<string, Record<string, number>>;
  manualUnread: boolean;
  unreadCount: number;
}

/** The line the page prints inside the shell ("TIMELINE-PROBE " + JSON). */
export interface TimelineReport {
  origin: string;
  dividers: string[];
  groups: number;
  rows: number;
  math: number;
  highlighted: number;
  spoilers: number;
}

export interface TimelineProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  connected(): boolean;
  /** Shows the channel's window, loaded from the platform server. */
  open(channelId: string, serverId: string): Promise<void>;
  view(): TimelineView;
  /** What the host was asked to do, as "reply:<id>", "edit:<id>", "delete:<id>", "scroll:<id>". */
  hostCalls(): string[];
  /** The features the composition root stands in for. */
  notBuilt(): readonly string[];
}

declare global {
  interface Window {
    timelineProbe?: TimelineProbe;
  }
}
