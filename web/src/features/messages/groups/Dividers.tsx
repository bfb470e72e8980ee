// The rules between groups: a day's divider and the first unread message's.
import { useLingui } from '@lingui/react/macro';
import { clock } from '../../../lib/clock';
import { dateDividerLabel } from './texts';

export function DateDivider({ date }: { date: string }) {
  return (
    <div className="message-date-divider" role="separator" aria-label={dateDividerLabel(date, clock.now())}>
      <span>{dateDividerLabel(date, clock.now())}</span>
    </div>
  );
}

export function UnreadDivider() {
  const { t } = useLingui();
  return (
    <div id="new-messages-bar" className="message-unread-divider" role="separator" aria-label={t`New messages`}>
      <span>{t`New messages`}</span>
    </div>
  );
}
