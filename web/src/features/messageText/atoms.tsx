// The interactive pieces the markers become.
import { useLingui } from '@lingui/react/macro';
import { useState, type KeyboardEvent, type ReactNode } from 'react';
import { authState } from '../auth';
import { clock } from '../../lib/clock';
import { hexRgb } from '../../lib/colors';
import { safeUrl } from '../../lib/safeUrl';
import { useRenderContext } from './context';
import { MessageLink } from './links';
import { MathExpression } from './MathExpression';
import { messageTextPorts, type CustomEmoji } from './ports';
import { formatTimestamp } from './timestamps';
import type { RangeKind, Token } from './tokens';

const ROLE_FALLBACK_COLOR = '#99aab5';

function userName(id: string, mentions: readonly { id: string; username?: string; name?: string }[] | undefined): string {
  const listed = mentions?.find((entry) => entry.id === id);
  const fromList = listed?.username || listed?.name;
  if (fromList) return fromList;
  const cached = authState.userCache[id];
  return cached?.username || cached?.name || id;
}

function MentionPill({ name, inLink }: { name: string; inLink: boolean }) {
  const { host } = useRenderContext();
  const broadcast = /^(everyone|here)$/i.test(name);
  const className = broadcast ? 'md-pill md-mention md-mention-broadcast' : 'md-pill md-mention';
  // Inside a link the link takes the click: no control within a control.
  if (inLink) return <span className={className}>@{name}</span>;
  return (
    <button type="button" className={className} onClick={(event) => host.current.onUserMention?.(name, event)}>
      @{name}
    </button>
  );
}

function RoleMention({ id }: { id: string }) {
  const { host } = useRenderContext();
  const role = host.current.roleResolver?.(id);
  const color = hexRgb(role?.color) ?? ROLE_FALLBACK_COLOR;
  return (
    <span className="md-pill md-role-mention" style={{ color, backgroundColor: `${color}20` }}>
      @{role?.name ?? id}
    </span>
  );
}

const CHANNEL_ICONS: readonly [RegExp, string][] = [
  [/^(voice|video)$/, '🔊'],
  [/^stage$/, '🎙️'],
  [/^announcement$/, '📢'],
  [/^(tasks|task|task_channel)$/, '☑️'],
  [/^(calendar|calendar_channel|event|events)$/, '📅'],
];

function channelIcon(type: string | undefined): string {
  return CHANNEL_ICONS.find(([pattern]) => type && pattern.test(type))?.[1] ?? '#';
}

interface ChannelPillProps {
  target: string;
  name: string;
  type?: string;
  inLink: boolean;
}

function ChannelPill({ target, name, type, inLink }: ChannelPillProps) {
  const { host } = useRenderContext();
  const icon = (
    <span className="md-pill-icon" aria-hidden="true">
      {channelIcon(type)}
    </span>
  );
  if (inLink) {
    return (
      <span className="md-pill md-channel">
        {icon}
        {name}
      </span>
    );
  }
  return (
    <button type="button" className="md-pill md-channel" onClick={() => host.current.onChannelMention?.(target)}>
      {icon}
      {name}
    </button>
  );
}

function ChannelById({ id, inLink }: { id: string; inLink: boolean }) {
  const { host } = useRenderContext();
  const resolved = host.current.channelResolver?.(id);
  const name = typeof resolved === 'string' ? resolved : (resolved?.name ?? id);
  const type = typeof resolved === 'object' && resolved ? resolved.type : undefined;
  return <ChannelPill target={id} name={name} type={type} inLink={inLink} />;
}

function Timestamp({ seconds, style }: { seconds: number; style: string }) {
  const { i18n } = useLingui();
  const { text, title } = formatTimestamp(i18n, seconds, style, clock.now());
  return (
    <time className="md-timestamp" title={title}>
      <span aria-hidden="true">🕒 </span>
      {text}
    </time>
  );
}

function EmojiImage({ emoji }: { emoji: CustomEmoji }) {
  const url = safeUrl(emoji.url);
  const label = `:${emoji.name}:`;
  if (!url) return <span className="md-emoji-missing">{label}</span>;
  return <img className="md-custom-emoji" src={url} alt={label} title={label} width={20} height={20} loading="lazy" />;
}

function findEmoji(lookup: (ports: ReturnType<typeof messageTextPorts.get>) => CustomEmoji | null): CustomEmoji | null {
  return messageTextPorts.isSet() ? lookup(messageTextPorts.get()) : null;
}

function TokenView({ token, inLink }: { token: Token; inLink: boolean }): ReactNode {
  const { host } = useRenderContext();
  switch (token.kind) {
    case 'link':
      return inLink ? token.text : <MessageLink href={token.href}>{token.text}</MessageLink>;
    case 'timestamp':
      return <Timestamp seconds={token.seconds} style={token.style} />;
    case 'roleMention':
      return <RoleMention id={token.id} />;
    case 'userMention':
      return <MentionPill name={userName(token.id, host.current.mentions)} inLink={inLink} />;
    case 'wordMention':
      return <MentionPill name={token.name} inLink={inLink} />;
    case 'channel':
      return <ChannelById id={token.id} inLink={inLink} />;
    case 'channelName':
      return <ChannelPill target={token.name} name={token.name} inLink={inLink} />;
    case 'customEmoji': {
      const emoji = findEmoji((ports) => ports.emoji.byId(token.id));
      return emoji ? <EmojiImage emoji={emoji} /> : <span className="md-emoji-missing">:{token.name}:</span>;
    }
    case 'emojiName': {
      const emoji = findEmoji((ports) => ports.emoji.byName(token.name));
      return emoji ? <EmojiImage emoji={emoji} /> : token.raw;
    }
    case 'math':
      return <MathExpression source={token.source} display={token.display} />;
    case 'callout':
      return null;
  }
}

/** An atom marker; inside a link its pieces are not controls of their own. */
export function Atom({ index, inLink }: { index: number; inLink: boolean }): ReactNode {
  const { tokens } = useRenderContext();
  const token = tokens[index];
  return token ? <TokenView token={token} inLink={inLink} /> : null;
}

function Spoiler({ block, children }: { block: boolean; children: ReactNode }) {
  const { t } = useLingui();
  const [shown, setShown] = useState(false);
  const toggle = () => setShown((value) => !value);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    toggle();
  };
  const Tag = block ? 'div' : 'span';
  return (
    <Tag
      role="button"
      tabIndex={0}
      className={shown ? 'md-spoiler md-spoiler-shown' : 'md-spoiler'}
      aria-expanded={shown}
      title={shown ? t`Click to hide` : t`Click to reveal spoiler`}
      onClick={toggle}
      onKeyDown={onKeyDown}
    >
      <Tag className="md-spoiler-content" aria-hidden={!shown} inert={!shown}>
        {children}
      </Tag>
    </Tag>
  );
}

export function Range({ kind, block, children }: { kind: RangeKind; block: boolean; children: ReactNode }) {
  if (kind === 'spoiler') return <Spoiler block={block}>{children}</Spoiler>;
  const Tag = block ? 'div' : 'span';
  return <Tag className={kind === 'underline' ? 'md-underline' : 'md-subtext'}>{children}</Tag>;
}

const CALLOUTS: Record<string, { icon: string; tone: string }> = {
  NOTE: { icon: 'ℹ️', tone: 'note' },
  TIP: { icon: '💡', tone: 'tip' },
  IMPORTANT: { icon: '💜', tone: 'important' },
  WARNING: { icon: '⚠️', tone: 'warning' },
  CAUTION: { icon: '🔴', tone: 'caution' },
};

export function Callout({ type, children }: { type: string; children: ReactNode }) {
  const look = CALLOUTS[type] ?? CALLOUTS.NOTE!;
  return (
    <div className={`md-callout md-callout-${look.tone}`} role="note" aria-label={type}>
      <div className="md-callout-header">
        <span aria-hidden="true">{look.icon}</span> {type}
      </div>
      <div className="md-callout-body">{children}</div>
    </div>
  );
}
