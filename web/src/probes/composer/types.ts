// What the composer probe page offers on window.composerProbe. Imports nothing of the app, so the
// browser suites can import it.
export interface ComposerView {
  contents: string[];
  /** Each message's attachment addresses, in the order of the window. */
  attachments: string[][];
  /** How many copies are still waiting for the server. */
  pending: number;
}

export interface ComposerProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  connected(): boolean;
  /** Shows the channel's window and the composer under it. */
  open(channelId: string, serverId: string): Promise<void>;
  view(): ComposerView;
  /** The features the composition root stands in for. */
  notBuilt(): readonly string[];
}

declare global {
  interface Window {
    composerProbe?: ComposerProbe;
  }
}
