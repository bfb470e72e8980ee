// What the message list probe page offers on window.listProbe. Imports nothing of the app, so the
// browser suites, the shell suite and the benchmarks can import it.
export interface ListMetrics {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
  atBottom: boolean;
  hasMore: boolean;
  hasNewer: boolean;
  loading: boolean;
  /** The ids of the window's messages, oldest first. */
  firstId: string | null;
  lastId: string | null;
  count: number;
}

/** One pass up through the whole history and back down to the present. */
export interface ScrollPass {
  /** The largest move of the row being read from one frame to the next that the reader did not make. */
  maxDriftPx: number;
  longestFrameMs: number;
  frames: number;
  reachedStart: boolean;
  reachedPresent: boolean;
  ms: number;
}

/** Opening the channel: when the first row was drawn and when the list settled at its position. */
export interface OpenTiming {
  firstRowMs: number;
  settledMs: number;
  rows: number;
}

/** The line the page prints inside the shell ("LIST-PROBE " + JSON). */
export interface ListReport {
  origin: string;
  open: OpenTiming;
  pass: ScrollPass;
}

export interface ListProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  connected(): boolean;
  /**
   * Shows the channel in the list, from its remembered or first position; with `fill` the window
   * is first paged back until it holds that many messages (the timing starts when it is shown).
   */
  open(channelId: string, serverId: string, fill?: number): Promise<OpenTiming>;
  /** Hides the list (its position is remembered) without leaving the channel. */
  close(): void;
  metrics(): ListMetrics;
  /** The top of each message row on screen, relative to the list's top. */
  rowTops(): Record<string, number>;
  /** Scrolls as a reader would. */
  scrollTo(top: number): void;
  scrollPass(stepPx: number): Promise<ScrollPass>;
  openSearch(): void;
  /** What the host was asked to do: "jump:<id>" for a search result. */
  hostCalls(): string[];
}

declare global {
  interface Window {
    listProbe?: ListProbe;
  }
}
