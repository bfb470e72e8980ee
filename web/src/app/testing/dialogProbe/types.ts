// The window object of the dialog test page, shared with the browser suite.

export interface DialogProbeAnswer {
  isConfirmed: boolean;
  isDismissed: boolean;
  value: boolean;
}

export interface DialogProbe {
  ready: Promise<void>;
  /** What each confirmation opened on this page resolved with, in order. */
  answers(): DialogProbeAnswer[];
  /** The addresses handed to window.open. */
  opened(): string[];
}
