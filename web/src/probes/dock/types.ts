// What the resource dock probe page offers on window.dockProbe. Imports nothing of the app, so the
// suites can import it.

/** The dock's texts as shown, or null while its panel is closed. */
export interface DockFigures {
  cpu: string;
  ram: string;
  rx: string;
  tx: string;
}

export interface DockProbe {
  inShell: boolean;
  ready: Promise<void>;
  figures(): DockFigures | null;
}

/** One `DOCK-PROBE {…}` line: printed with report=1 whenever the shown figures change. */
export interface DockProbeReport extends DockFigures {
  inShell: boolean;
}

declare global {
  interface Window {
    dockProbe?: DockProbe;
  }
}
