// The overlay window's calls into the shell: its events, its placement and its own window.
import { invoke, listen, type UnlistenFn } from '../lib/bridge';
import type { OverlayPosition } from '../lib/records/overlay';

export interface OverlayShell {
  listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn>;
  showOverlay(position: OverlayPosition): Promise<void>;
  setClickThrough(ignore: boolean): Promise<void>;
  setSize(width: number, height: number): Promise<void>;
  startDragging(): Promise<void>;
  setAlwaysOnTop(value: boolean): Promise<void>;
  hide(): Promise<void>;
}

export const overlayShell: OverlayShell = {
  listen: <T,>(event: string, handler: (payload: T) => void) =>
    listen<T>(event, (e) => handler(e.payload)),
  showOverlay: (position) => invoke('show_overlay', { position }),
  setClickThrough: (ignore) => invoke('set_overlay_clickthrough', { ignore }),
  setSize: (width, height) => invoke('plugin:window|set_size', { width, height }),
  startDragging: () => invoke('plugin:window|start_dragging'),
  setAlwaysOnTop: (value) => invoke('plugin:window|set_always_on_top', { value }),
  hide: () => invoke('plugin:window|hide'),
};
