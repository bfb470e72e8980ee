// Keeps the overlay window the size of its card and in its corner. Resizing is the expensive
// step: sizes within 4 px are ignored, shrinking waits for a burst of changes to settle, and the
// re-anchor waits until the last resize is done.
import type { OverlayPosition } from '../lib/records/overlay';

export const FRAME = 12;
const SAME_WITHIN = 4;
const SHRINK_DELAY_MS = 300;
const REANCHOR_DELAY_MS = 250;

export interface AnchoringShell {
  setSize(width: number, height: number): Promise<void>;
  showOverlay(position: OverlayPosition): Promise<void>;
}

export interface Anchoring {
  /** The card's observed size, in logical pixels. */
  cardResized(width: number, height: number): void;
  /** Puts the window into its corner now, unless the user hid it. */
  anchorNow(): void;
  dispose(): void;
}

interface Size {
  width: number;
  height: number;
}

export function createAnchoring(
  shell: AnchoringShell,
  state: { position(): OverlayPosition; hiddenByUser(): boolean },
  onResizeError: (error: unknown) => void,
): Anchoring {
  let applied: Size | undefined;
  let shrink: ReturnType<typeof setTimeout> | undefined;
  let reanchor: ReturnType<typeof setTimeout> | undefined;

  // Showing the window is what show_overlay does, so a window the user hid stays hidden.
  const anchorNow = () => {
    if (state.hiddenByUser()) return;
    shell.showOverlay(state.position()).catch(() => undefined);
  };

  const scheduleReanchor = () => {
    clearTimeout(reanchor);
    reanchor = setTimeout(anchorNow, REANCHOR_DELAY_MS);
  };

  const apply = (size: Size) => {
    applied = size;
    shell.setSize(size.width, size.height).catch(onResizeError);
    scheduleReanchor();
  };

  return {
    cardResized(width, height) {
      if (!(width > 0 && height > 0)) return;
      const wanted = { width: Math.ceil(width) + FRAME, height: Math.ceil(height) + FRAME };
      const last = applied;
      if (
        last &&
        Math.abs(wanted.width - last.width) < SAME_WITHIN &&
        Math.abs(wanted.height - last.height) < SAME_WITHIN
      ) {
        return;
      }
      clearTimeout(shrink);
      shrink = undefined;
      if (!last || wanted.width > last.width || wanted.height > last.height) {
        apply(wanted);
        return;
      }
      shrink = setTimeout(() => apply(wanted), SHRINK_DELAY_MS);
    },
    anchorNow,
    dispose() {
      clearTimeout(shrink);
      clearTimeout(reanchor);
    },
  };
}
