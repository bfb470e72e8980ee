// The pieces the list draws around the groups: the sentinels' skeleton rows, "Start of
// conversation", the pill towards newer messages and the button back to the present.
import { useLingui } from '@lingui/react/macro';
import { skeletonShape } from './skeleton';

function SkeletonRows({ count, offset }: { count: number; offset: number }) {
  return (
    <div className="message-list-skeleton" aria-hidden="true">
      {Array.from({ length: count }, (_, row) => {
        const shape = skeletonShape(row, offset);
        return (
          <div key={row} className="message-list-skeleton-row">
            <span className="message-list-skeleton-avatar" />
            <div className="message-list-skeleton-body">
              <span className="message-list-skeleton-bar" style={{ width: shape.nameWidth }} />
              {shape.lines.map((width, line) => (
                <span key={line} className="message-list-skeleton-bar" style={{ width: `${width}%` }} />
              ))}
              {shape.media && (
                <span className="message-list-skeleton-media" style={{ width: shape.media.width, height: shape.media.height }} />
              )}
            </div>
          </div>
        );
      })}
    </div>
  );
}

export function TopSentinel({ hasMore }: { hasMore: boolean }) {
  const { t } = useLingui();
  if (hasMore) return <SkeletonRows count={6} offset={100} />;
  return <p className="message-list-start">{t`Start of conversation`}</p>;
}

export function BottomSentinel({ isLoadingNewer, hasNewer }: { isLoadingNewer: boolean; hasNewer: boolean }) {
  const { t } = useLingui();
  if (isLoadingNewer) return <SkeletonRows count={4} offset={200} />;
  if (hasNewer) return <p className="message-list-newer-pill">{t`Scroll for newer`}</p>;
  return null;
}

export interface ScrollToBottomButtonProps {
  onClick: () => void;
  visible?: boolean;
  hasNewMessages?: boolean;
  /** The window is away from the present: the button brings the latest page back. */
  detached?: boolean;
}

export function ScrollToBottomButton({ onClick, visible = true, hasNewMessages = false, detached = false }: ScrollToBottomButtonProps) {
  const { t } = useLingui();
  const label = detached ? t`Jump to Present` : t`Scroll to bottom`;
  const classes = ['message-list-bottom-button', visible ? 'is-visible' : '', hasNewMessages ? 'has-new' : '']
    .filter(Boolean)
    .join(' ');
  return (
    <button
      type="button"
      className={classes}
      aria-label={label}
      title={label}
      aria-hidden={visible ? undefined : true}
      tabIndex={visible ? 0 : -1}
      onClick={onClick}
    >
      <svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true">
        <path d="M12 16.5 5 9.5l1.4-1.4 5.6 5.6 5.6-5.6L19 9.5z" fill="currentColor" />
      </svg>
    </button>
  );
}
