// A menu of actions: arrow keys, Home and End move the focus among its items, wrapping around.
import { useEffect, useRef, type CSSProperties, type KeyboardEvent, type ReactNode, type Ref, type RefObject } from 'react';
import './Menu.css';

const MENU_WIDTH = 208;
const MENU_HEIGHT = 320;
const EDGE = 8;

/** Where a menu opened at (x, y) goes so that its box stays 8 px inside the window. */
export function placeMenu(x: number, y: number, width: number, height: number): { x: number; y: number } {
  return {
    x: Math.max(EDGE, Math.min(x, width - MENU_WIDTH - EDGE)),
    y: Math.max(EDGE, Math.min(y, height - MENU_HEIGHT - EDGE)),
  };
}

/**
 * While a pop-up menu is open: its first item takes the focus; Escape, a press outside it or any
 * scrolling closes it; the arrow keys move through it also while the focus is outside.
 */
export function useMenuDismissal(menu: RefObject<HTMLElement | null>, open: boolean, onClose: () => void): void {
  // The latest close, so a host that re-renders while the menu is open does not move the focus back.
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  }, [onClose]);
  useEffect(() => {
    if (!open) return;
    const close = () => closeRef.current();
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const onPress = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) close();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') return close();
      if (menu.current && moveMenuFocus(menu.current, event.key)) event.preventDefault();
    };
    window.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', close, true);
    return () => {
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', close, true);
    };
  }, [menu, open]);
}

const STEPS: Record<string, (index: number, count: number) => number> = {
  ArrowDown: (index, count) => (index + 1) % count,
  ArrowUp: (index, count) => (index - 1 + count) % count,
  Home: () => 0,
  End: (_, count) => count - 1,
};

/** Moves the focus for a menu key; answers whether the key was one. */
export function moveMenuFocus(menu: HTMLElement, key: string): boolean {
  const step = STEPS[key];
  if (!step) return false;
  const items = [...menu.querySelectorAll<HTMLElement>('[role="menuitem"]:not([disabled])')];
  if (items.length > 0) items[step(items.indexOf(document.activeElement as HTMLElement), items.length)]!.focus();
  return true;
}

export function Menu({
  label,
  className,
  style,
  ref,
  children,
}: {
  label?: string;
  className?: string;
  style?: CSSProperties;
  ref?: Ref<HTMLDivElement>;
  children: ReactNode;
}) {
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!moveMenuFocus(event.currentTarget, event.key)) return;
    event.preventDefault();
    // A host that listens on the window for the same keys must not move the focus twice.
    event.stopPropagation();
  };
  return (
    <div
      ref={ref}
      role="menu"
      aria-label={label}
      className={className ? `vn-menu ${className}` : 'vn-menu'}
      style={style}
      onKeyDown={onKeyDown}
    >
      {children}
    </div>
  );
}

export function MenuItem({
  onSelect,
  danger = false,
  disabled,
  children,
}: {
  onSelect: () => void;
  danger?: boolean;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      tabIndex={-1}
      className={danger ? 'vn-menu-item vn-menu-item-danger' : 'vn-menu-item'}
      disabled={disabled}
      onClick={onSelect}
    >
      {children}
    </button>
  );
}

export function MenuSeparator() {
  return <div role="separator" className="vn-menu-separator" />;
}
