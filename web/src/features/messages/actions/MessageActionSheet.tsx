// The touch screen's actions for a message: quick reactions above the message and a bottom sheet.
// The sheet takes a history entry, so the system back action closes it, and the page behind does
// not scroll while it is open.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { PlusIcon } from './icons';
import { QUICK_REACTIONS, sheetEntries, type MessageActionEnv, type MessageActionId } from './actionList';
import './actions.css';

const TOP_MARGIN = 10;
const ABOVE_MESSAGE = 60;
const BAR_HEIGHT = 52;

/**
 * The quick-reaction bar's top: 60 px above the message and at least 10 px from the top, but never
 * under the sheet, whose top is `sheetTop`: then it sits just above the sheet, near the bottom.
 */
export function reactionBarTop(messageTop: number, sheetTop: number): number {
  const above = Math.max(TOP_MARGIN, messageTop - ABOVE_MESSAGE);
  return Math.max(TOP_MARGIN, Math.min(above, sheetTop - BAR_HEIGHT - TOP_MARGIN));
}

export function MessageActionSheet({
  messageTop,
  env,
  onReact,
  onPicker,
  onAction,
  onClose,
}: {
  messageTop: number;
  env: MessageActionEnv;
  onReact: (emoji: string) => void;
  onPicker: () => void;
  onAction: (id: MessageActionId) => void;
  onClose: () => void;
}) {
  const { t } = useLingui();
  const sheet = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const [barTop, setBarTop] = useState(() => reactionBarTop(messageTop, window.innerHeight));
  useLayoutEffect(() => {
    const sheetTop = sheet.current?.getBoundingClientRect().top ?? window.innerHeight;
    setBarTop(reactionBarTop(messageTop, sheetTop));
  }, [messageTop]);

  useEffect(() => {
    window.history.pushState({ messageSheet: true }, '');
    const onBack = () => closeRef.current();
    window.addEventListener('popstate', onBack);
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    sheet.current?.querySelector<HTMLElement>('button')?.focus();
    return () => {
      window.removeEventListener('popstate', onBack);
      document.body.style.overflow = overflow;
      if ((window.history.state as { messageSheet?: boolean } | null)?.messageSheet) window.history.back();
    };
  }, []);

  const choose = (run: () => void) => {
    onClose();
    run();
  };
  return createPortal(
    <div className="message-sheet-layer" onClick={onClose}>
      <div
        className="message-quick-reactions"
        role="group"
        aria-label={t`Quick reactions`}
        style={{ top: barTop }}
        onClick={(event) => event.stopPropagation()}
      >
        {QUICK_REACTIONS.map((emoji) => (
          <button key={emoji} type="button" className="message-quick-reaction" onClick={() => choose(() => onReact(emoji))}>
            {emoji}
          </button>
        ))}
        <button type="button" className="message-quick-reaction" aria-label={t`More reactions`} onClick={() => choose(onPicker)}>
          <PlusIcon size={20} />
        </button>
      </div>
      <div
        ref={sheet}
        className="message-sheet"
        role="dialog"
        aria-modal="true"
        aria-label={t`Message actions`}
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => event.key === 'Escape' && onClose()}
      >
        {sheetEntries(env).map((entry) => (
          <button
            key={entry.id}
            type="button"
            className={entry.danger ? 'message-sheet-item message-sheet-item-danger' : 'message-sheet-item'}
            onClick={() => choose(() => onAction(entry.id))}
          >
            {entry.label}
          </button>
        ))}
      </div>
    </div>,
    document.body,
  );
}
