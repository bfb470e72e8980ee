// The rows that stand alone: system messages and call messages.
import { useLingui } from '@lingui/react/macro';
import type { ReactNode } from 'react';
import { clock } from '../../../lib/clock';
import { CallIcon, EditIcon, InfoIcon, JoinIcon, PinIcon, PlusIcon } from '../actions/icons';
import type { Message } from '../types';
import { useMessageListContext } from './context';
import { messageTime } from './grouping';
import { callSentence, parseCallData, systemSentence } from './texts';

const ICONS: Record<number, () => ReactNode> = {
  1: () => <PlusIcon size={16} />,
  3: () => <CallIcon size={16} />,
  4: () => <EditIcon size={16} />,
  5: () => <EditIcon size={16} />,
  6: () => <PinIcon size={16} />,
  7: () => <JoinIcon size={16} />,
};

export function SystemMessageRow({ message, kind }: { message: Message; kind: number }) {
  const ctx = useMessageListContext();
  const sentence = systemSentence(message);
  const own = (message.content ?? '').trim();
  return (
    <div className="message-system" data-message-id={message.id} role="note">
      <span className="message-system-icon" aria-hidden="true">
        {(ICONS[kind] ?? (() => <InfoIcon size={16} />))()}
      </span>
      <span className="message-system-text">
        {own !== '' ? (
          own
        ) : (
          <>
            {sentence.actor && <strong>{sentence.actor}</strong>} {sentence.action}
            {sentence.target && (
              <>
                {' '}
                <strong>{sentence.target}</strong> {sentence.tail}
              </>
            )}
            {sentence.rename && (
              <>
                {' '}
                <s>{sentence.rename.oldName}</s> <span aria-hidden="true">→</span> <strong>{sentence.rename.newName}</strong>
              </>
            )}
          </>
        )}
      </span>
      <time className="message-system-time" dateTime={message.createdAt}>
        {ctx.formatTimestamp(message)}
      </time>
    </div>
  );
}

const UNITS: [Intl.RelativeTimeFormatUnit, number][] = [
  ['day', 86_400_000],
  ['hour', 3_600_000],
  ['minute', 60_000],
];

function relativeTime(ms: number, now: number): string {
  const format = new Intl.RelativeTimeFormat(undefined, { numeric: 'auto' });
  const diff = ms - now;
  for (const [unit, size] of UNITS) {
    if (Math.abs(diff) >= size) return format.format(Math.round(diff / size), unit);
  }
  return format.format(0, 'second');
}

export function CallMessageRow({ message, senderName }: { message: Message; senderName: string | null }) {
  const { t } = useLingui();
  const ctx = useMessageListContext();
  const data = parseCallData(message.callData);
  const initiator = data.initiatorId ?? message.senderId;
  const outgoing = ctx.user?.$id !== undefined && initiator === ctx.user.$id;
  const missed = /missed|declined/.test(data.status ?? '');
  return (
    <div className={missed ? 'message-call message-call-missed' : 'message-call'} data-message-id={message.id} role="note">
      <span className="message-system-icon" aria-hidden="true">
        <CallIcon size={16} />
      </span>
      <span className="message-system-text">{callSentence(data, outgoing, senderName || t`User`)}</span>
      <time className="message-system-time" dateTime={message.createdAt}>
        {relativeTime(messageTime(message.createdAt), clock.now())}
      </time>
    </div>
  );
}
