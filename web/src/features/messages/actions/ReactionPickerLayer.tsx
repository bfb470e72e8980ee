// The picker of a reaction for one message: centred over a dimmed layer; a press on the layer or
// the close button closes it, a chosen emoji reacts and closes it.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { QUICK_REACTIONS } from './actionList';
import './actions.css';

export function ReactionPickerLayer({ onPick, onClose }: { onPick: (emoji: string) => void; onClose: () => void }) {
  const { t } = useLingui();
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    panel.current?.querySelector<HTMLElement>('button')?.focus();
  }, []);
  return createPortal(
    <div className="reaction-picker-layer" onClick={onClose}>
      <div
        ref={panel}
        className="reaction-picker"
        role="dialog"
        aria-label={t`Choose a reaction`}
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => event.key === 'Escape' && onClose()}
      >
        <div className="reaction-picker-grid">
          {QUICK_REACTIONS.map((emoji) => (
            <button
              key={emoji}
              type="button"
              className="message-quick-reaction"
              onClick={() => {
                onPick(emoji);
                onClose();
              }}
            >
              {emoji}
            </button>
          ))}
        </div>
        <button type="button" className="reaction-picker-close" aria-label={t`Close emoji picker`} onClick={onClose}>
          ×
        </button>
      </div>
    </div>,
    document.body,
  );
}
