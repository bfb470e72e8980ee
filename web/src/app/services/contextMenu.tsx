// The one app-wide context menu, opened at the pointer and kept inside the window.
import { useEffect, useRef, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { proxy, ref } from 'valtio';
import { Menu, moveMenuFocus } from '../../components/Menu';
import { createStoreHook } from '../../lib/storeHook';

const MENU_WIDTH = 208;
const MENU_HEIGHT = 320;
const EDGE = 8;

interface ContextMenuState {
  isOpen: boolean;
  x: number;
  y: number;
  content: (() => ReactNode) | null;
}

export const contextMenuState = proxy<ContextMenuState>({ isOpen: false, x: 0, y: 0, content: null });

/** Where a menu opened at (x, y) goes so that its box stays 8 px inside the window. */
export function placeMenu(x: number, y: number, width: number, height: number): { x: number; y: number } {
  return {
    x: Math.max(EDGE, Math.min(x, width - MENU_WIDTH - EDGE)),
    y: Math.max(EDGE, Math.min(y, height - MENU_HEIGHT - EDGE)),
  };
}

export function openContextMenu(
  event: MouseEvent | ReactMouseEvent,
  content: () => ReactNode,
): void {
  event.preventDefault();
  event.stopPropagation();
  const place = placeMenu(event.clientX, event.clientY, window.innerWidth, window.innerHeight);
  Object.assign(contextMenuState, { isOpen: true, ...place, content: ref(content) });
}

export function closeContextMenu(): void {
  contextMenuState.isOpen = false;
  contextMenuState.content = null;
}

const useContextMenu = createStoreHook(contextMenuState);

export function ContextMenuHost() {
  const { isOpen, x, y, content } = useContextMenu();
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!isOpen) return;
    menu.current!.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const onPress = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) closeContextMenu();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') return closeContextMenu();
      // The menu's own keys also work while the focus is outside it.
      if (moveMenuFocus(menu.current!, event.key)) event.preventDefault();
    };
    window.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', closeContextMenu, true);
    return () => {
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', closeContextMenu, true);
    };
  }, [isOpen]);

  if (!isOpen || !content) return null;
  return (
    <Menu ref={menu} className="context-menu" style={{ left: x, top: y }}>
      {content()}
    </Menu>
  );
}
