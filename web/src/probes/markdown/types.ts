// What the message text probe page offers on window.markdownProbe. Imports nothing of the app, so
// the browser suites and the benchmark can import it.

export interface MarkdownBenchFigures {
  /** Milliseconds to render the whole corpus through the client's renderer. */
  rendererMs: number;
  /** The same corpus through plain react-markdown with remark-gfm and remark-breaks. */
  plainMs: number;
}

export interface MarkdownProbe {
  ready: Promise<void>;
  /** Renders each text as one message, replacing what was shown. */
  show(contents: string[]): Promise<void>;
  /** True when every expression and code block has finished loading. */
  settled(): boolean;
  /** What hostile payloads reported from inside the page (they call window.hostileRan). */
  hostileRuns(): string[];
  /** Attributes of the shown messages that carry script or an unsafe address. */
  unsafeAttributes(): string[];
  /** The KaTeX font families the page has loaded. */
  loadedFonts(): string[];
  /** Ticks of a timer that runs while the page thread is free. */
  ticks(): number;
  /** Loads KaTeX and the grammars the corpus needs, so a timed run measures rendering only. */
  warm(contents: string[]): Promise<void>;
  bench(contents: string[]): MarkdownBenchFigures;
}

/** What the page prints as one "MARKDOWN-PROBE {…}" console line when opened with report=1. */
export interface MarkdownProbeReport {
  origin: string;
  rendered: { math: number; highlighted: number; spoilers: number };
  loadedFonts: string[];
  /** Resources the page fetched from anywhere but its own origin. */
  foreign: string[];
}

declare global {
  interface Window {
    markdownProbe?: MarkdownProbe;
    hostileRan?: (what: string) => void;
  }
}
