// What the channel list probe page offers on window.channelListProbe. Imports nothing of the app,
// so the browser suites can import it.
export interface ChannelListProbeState {
  signedIn: boolean;
  bulkLoadedAt: number | null;
  /** Each category of the shown server in store order, with its channel names in position order. */
  layout: [category: string, channels: string[]][];
  /** The channel the list selected last, or null. */
  selected: string | null;
}

export interface ChannelListProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  state(): ChannelListProbeState;
  /** Shows the real channel list of the server, as the server page hosts it. */
  show(serverId: string): void;
}

declare global {
  interface Window {
    channelListProbe?: ChannelListProbe;
  }
}
