// The one modal dialog. Focus starts on the safe choice, so Enter never confirms a destructive
// action unless the user moved there; Tab stays inside; Escape dismisses; closing returns the
// focus to where it was.
import { useId, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Button, type ButtonVariant } from './Button';
import './theme.css';
import './Dialog.css';

export type DialogActionKind = 'safe' | 'primary' | 'danger' | 'plain';

const VARIANT_OF_KIND: Record<DialogActionKind, ButtonVariant> = {
  safe: 'secondary',
  plain: 'secondary',
  primary: 'primary',
  danger: 'danger',
};

export interface DialogAction {
  label: string;
  kind: DialogActionKind;
  onSelect: () => void;
}

export interface DialogProps {
  title?: string;
  /** The accessible name; without it the title names the dialog. */
  label?: string;
  role?: 'dialog' | 'alertdialog';
  /** Escape, and a press on the backdrop when `dismissOnBackdrop`. */
  onDismiss: () => void;
  dismissOnBackdrop?: boolean;
  actions: readonly DialogAction[];
  icon?: ReactNode;
  className?: string;
  children?: ReactNode;
}

const FOCUSABLE =
  'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// Open dialogs, innermost last: only that one keeps the focus.
const openPanels: HTMLElement[] = [];

function focusablesOf(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE));
}

/** The safe choice: a "safe" action, else the first that is not destructive; else the panel. */
export function safeActionIndex(actions: readonly DialogAction[]): number {
  const safe = actions.findIndex((action) => action.kind === 'safe');
  return safe >= 0 ? safe : actions.findIndex((action) => action.kind !== 'danger');
}

function trapTab(event: KeyboardEvent, panel: HTMLElement): void {
  const items = focusablesOf(panel);
  if (items.length === 0) {
    event.preventDefault();
    panel.focus();
    return;
  }
  const first = items[0]!;
  const last = items[items.length - 1]!;
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === panel || !panel.contains(active))) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || !panel.contains(active))) {
    event.preventDefault();
    first.focus();
  }
}

export function Dialog({
  title,
  label,
  role = 'dialog',
  onDismiss,
  dismissOnBackdrop = false,
  actions,
  icon,
  className,
  children,
}: DialogProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const safeRef = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const safeIndex = safeActionIndex(actions);

  useLayoutEffect(() => {
    const panel = panelRef.current!;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    openPanels.push(panel);
    (safeRef.current ?? panel).focus();
    // A click elsewhere (or a script) must not leave the focus behind the dialog.
    const keepFocus = (event: FocusEvent) => {
      if (openPanels.at(-1) !== panel || panel.contains(event.target as Node)) return;
      (safeRef.current ?? panel).focus();
    };
    document.addEventListener('focusin', keepFocus);
    return () => {
      document.removeEventListener('focusin', keepFocus);
      openPanels.splice(openPanels.indexOf(panel), 1);
      if (previous?.isConnected) previous.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      event.preventDefault();
      onDismiss();
    } else if (event.key === 'Tab') {
      trapTab(event, panelRef.current!);
    }
  };

  return createPortal(
    <div
      className="vn-dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target !== event.currentTarget) return;
        // The focus stays in the dialog, so the keyboard keeps working after a press outside it.
        event.preventDefault();
        if (dismissOnBackdrop) onDismiss();
      }}
    >
      <div
        ref={panelRef}
        className={className ? `vn-dialog ${className}` : 'vn-dialog'}
        role={role}
        aria-modal="true"
        aria-labelledby={title && !label ? titleId : undefined}
        aria-label={label}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        {icon}
        {title && (
          <h2 id={titleId} className="vn-dialog-title">
            {title}
          </h2>
        )}
        {children}
        <div className="vn-dialog-actions">
          {actions.map((action, index) => (
            <Button
              key={action.label}
              ref={index === safeIndex ? safeRef : undefined}
              variant={VARIANT_OF_KIND[action.kind]}
              onClick={action.onSelect}
            >
              {action.label}
            </Button>
          ))}
        </div>
      </div>
    </div>,
    document.body,
  );
}
