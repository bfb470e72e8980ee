// The picker of a reaction for one message: centred over a dimmed layer; a press on the layer or
// the close button closes it, a chosen emoji reacts and closes it. The picker loads on first use,
// draws the system's own emoji (so it fetches no images) and wears the app's colour mode.
import { useLingui } from '@lingui/react/macro';
import { lazy, Suspense } from 'react';
import { createPortal } from 'react-dom';
import { Spinner } from '../../../components/Spinner';
import { themeState } from '../../theme';
import './actions.css';

const EmojiPicker = lazy(async () => {
  const { default: Picker, EmojiStyle, Theme } = await import('emoji-picker-react');
  return {
    default: ({ onPick }: { onPick: (emoji: string) => void }) => (
      <Picker
        width={300}
        height={350}
        emojiStyle={EmojiStyle.NATIVE}
        theme={themeState.mode === 'light' ? Theme.LIGHT : Theme.DARK}
        skinTonesDisabled
        previewConfig={{ showPreview: false }}
        onEmojiClick={(choice) => onPick(choice.emoji)}
      />
    ),
  };
});

export function ReactionPickerLayer({ onPick, onClose }: { onPick: (emoji: string) => void; onClose: () => void }) {
  const { t } = useLingui();
  return createPortal(
    <div className="reaction-picker-layer" onClick={onClose}>
      <div
        className="reaction-picker"
        role="dialog"
        aria-label={t`Choose a reaction`}
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => event.key === 'Escape' && onClose()}
      >
        <Suspense fallback={<Spinner label={t`Loading`} />}>
          <EmojiPicker
            onPick={(emoji) => {
              onPick(emoji);
              onClose();
            }}
          />
        </Suspense>
        <button type="button" className="reaction-picker-close" aria-label={t`Close emoji picker`} onClick={onClose}>
          ×
        </button>
      </div>
    </div>,
    document.body,
  );
}
