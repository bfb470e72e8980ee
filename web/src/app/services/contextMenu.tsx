// The one app-wide context menu, opened at the pointer and kept inside the window.
import { useRef, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { proxy, ref } from 'valtio';
import { Menu, placeMenu, useMenuDismissal } from '../../components/Menu';
import { createStoreHook } from '../../lib/storeHook';

export { placeMenu };

interface ContextMenuState {
  isOpen: boolean;
  x: number;
  y: number;
  content: (() => ReactNode) | null;
}

export const contextMenuState = proxy<ContextMenuState>({ isOpen: false, x: 0, y: 0, content: null });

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

  useMenuDismissal(menu, isOpen, closeContextMenu);

  if (!isOpen || !content) return null;
  return (
    <Menu ref={menu} className="context-menu" style={{ left: x, top: y }}>
      {content()}
    </Menu>
  );
}
