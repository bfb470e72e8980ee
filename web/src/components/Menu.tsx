// A menu of actions: arrow keys, Home and End move the focus among its items, wrapping around.
import type { CSSProperties, KeyboardEvent, ReactNode, Ref } from 'react';
import './Menu.css';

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
