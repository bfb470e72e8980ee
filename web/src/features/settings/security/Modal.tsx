// The security dialogs' frame: a titled panel above the page that keeps the focus while open.
// Dialogs that must not be lost by a stray click (recovery codes, a deletion in progress) pass
// no onDismiss.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export function Modal({ title, subtitle, onDismiss, children, className }: {
  title: string;
  subtitle?: string;
  onDismiss?: () => void;
  children: ReactNode;
  className?: string;
}) {
  const { t } = useLingui();
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const first = panel.current?.querySelector<HTMLElement>('[data-autofocus], input, button');
    (first ?? panel.current)?.focus();
    return () => previous?.focus();
  }, []);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && onDismiss) {
      event.stopPropagation();
      onDismiss();
    }
  };
  return createPortal(
    <div
      className="vn-security-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onDismiss?.();
      }}
    >
      <div
        ref={panel}
        className={`vn-security-modal ${className ?? ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <header className="vn-security-modal-head">
          <div>
            <h2 id={titleId}>{title}</h2>
            {subtitle && <p>{subtitle}</p>}
          </div>
          {onDismiss && (
            <button type="button" className="vn-security-close" aria-label={t`Close`} onClick={onDismiss}>
              ×
            </button>
          )}
        </header>
        {children}
      </div>
    </div>,
    document.body,
  );
}
