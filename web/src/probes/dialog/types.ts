// What the dialog probe page offers on window.dialogProbe. Imports nothing of the app, so the
// browser suites can import it.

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

declare global {
  interface Window {
    dialogProbe?: DialogProbe;
  }
}
