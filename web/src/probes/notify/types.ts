// What the notification probe page offers on window.notifyProbe. Imports nothing of the app, so
// the browser suites can import it.

export interface NotifyProbeRequest {
  title?: string;
  body?: string;
  icon?: string;
  tag?: string;
  /** Give the notification a click action that counts its calls (see `clicks`). */
  clickable?: boolean;
}

export interface NotifyProbe {
  inShell: boolean;
  status(): Promise<string>;
  request(): Promise<string>;
  send(request: NotifyProbeRequest): Promise<void>;
  openSettings(): Promise<boolean>;
  /** How often a click action of a sent notification ran. */
  clicks(): number;
}

declare global {
  interface Window {
    notifyProbe?: NotifyProbe;
  }
}
