// Side panels whose width the user drags; each width is kept in localStorage under its own key.
import { useLingui } from '@lingui/react/macro';
import { useCallback, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import './ResizablePanel.css';

export type PanelSide = 'left' | 'right';

/** The stored width when it is a number within the bounds, else the default. */
export function storedWidth(storageKey: string, defaultWidth: number, min: number, max: number): number {
  try {
    const value = Number(localStorage.getItem(storageKey) ?? NaN);
    return Number.isFinite(value) && value >= min && value <= max ? value : defaultWidth;
  } catch {
    return defaultWidth;
  }
}

function store(storageKey: string, width: number): void {
  try {
    localStorage.setItem(storageKey, String(width));
  } catch {
    // A blocked storage only forgets the width.
  }
}

/** The width after the pointer moved `dx` from where the drag began at `startWidth`. */
export function draggedWidth(startWidth: number, dx: number, side: PanelSide, min: number, max: number): number {
  const raw = side === 'left' ? startWidth + dx : startWidth - dx;
  return Math.min(max, Math.max(min, Math.round(raw)));
}

export interface ResizablePanel {
  width: number;
  onPointerDown: (event: ReactPointerEvent<HTMLElement>) => void;
  onDoubleClick: () => void;
}

export function useResizablePanel(
  storageKey: string,
  defaultWidth: number,
  minWidth: number,
  maxWidth: number,
  side: PanelSide,
): ResizablePanel {
  const [width, setWidth] = useState(() => storedWidth(storageKey, defaultWidth, minWidth, maxWidth));
  const live = useRef(width);
  live.current = width;

  const onPointerDown = useCallback(
    (event: ReactPointerEvent<HTMLElement>) => {
      event.preventDefault();
      const startX = event.clientX;
      const startWidth = live.current;
      const body = document.body.style;
      const previousSelect = body.userSelect;
      body.userSelect = 'none';
      const move = (next: PointerEvent) => {
        const value = draggedWidth(startWidth, next.clientX - startX, side, minWidth, maxWidth);
        live.current = value;
        setWidth(value);
      };
      const end = () => {
        body.userSelect = previousSelect;
        window.removeEventListener('pointermove', move);
        window.removeEventListener('pointerup', end);
        window.removeEventListener('pointercancel', end);
        store(storageKey, live.current);
      };
      window.addEventListener('pointermove', move);
      window.addEventListener('pointerup', end);
      window.addEventListener('pointercancel', end);
    },
    [storageKey, side, minWidth, maxWidth],
  );

  const onDoubleClick = useCallback(() => {
    setWidth(defaultWidth);
    store(storageKey, defaultWidth);
  }, [storageKey, defaultWidth]);

  return { width, onPointerDown, onDoubleClick };
}

export function ResizeHandle({ panel, side }: { panel: ResizablePanel; side: PanelSide }) {
  const { t } = useLingui();
  return (
    <div
      className={`vn-resize-handle is-${side}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={t`Resize panel`}
      aria-valuenow={panel.width}
      onPointerDown={panel.onPointerDown}
      onDoubleClick={panel.onDoubleClick}
    />
  );
}
