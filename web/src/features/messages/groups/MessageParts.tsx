// The parts of one message row around its text: reply preview, forward header, edited marker and
// the send status of an optimistic copy.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { Avatar } from '../../../components/Avatar';
import { Spinner } from '../../../components/Spinner';
import { app } from '../../../lib/appPort';
import { clock } from '../../../lib/clock';
import { pathSegment } from '../../../lib/paths';
import { authState } from '../../auth';
import { serverStoreState } from '../../servers';
import { ReplyIcon } from '../actions/icons';
import { useReplyState } from '../hooks';
import { fetchReplyMessage } from '../reply';
import { cancelOptimisticMessage, retryMessage } from '../send';
import type { ForwardSource, Message, ReplySnapshot } from '../types';
import { useMessageListContext } from './context';
import { nameColor, rolesOf } from './roles';
import { editedLabel, replySummary, sendFailureText } from './texts';

interface Answered {
  senderId: string | null;
  senderName: string | null;
  senderAvatar: string | null;
  message: Pick<Message, 'content' | 'mentions' | 'attachments' | 'stickerItems' | 'stickerIds' | 'embeds'>;
  placeholder: boolean;
}

function snapshotOf(value: Message['replySnapshot']): ReplySnapshot | null {
  if (value && typeof value === 'object') return value;
  if (typeof value !== 'string') return null;
  try {
    const parsed: unknown = JSON.parse(value);
    return parsed && typeof parsed === 'object' ? (parsed as ReplySnapshot) : null;
  } catch {
    return null;
  }
}

function fromSnapshot(snapshot: ReplySnapshot): Answered {
  const count = typeof snapshot.attachmentCount === 'number' ? snapshot.attachmentCount : 0;
  const first = snapshot.firstAttachment ?? {};
  const attachments = Array.from({ length: count }, (_, i) =>
    i === 0 ? { url: first.url ?? '', filename: first.filename ?? '', size: 0, contentType: first.contentType } : { url: '', filename: '', size: 0 },
  );
  return {
    senderId: snapshot.senderId ?? null,
    senderName: snapshot.senderName ?? null,
    senderAvatar: snapshot.senderAvatar ?? snapshot.avatarUrl ?? null,
    message: { content: snapshot.content ?? '', attachments },
    placeholder: false,
  };
}

function cachedAvatar(userId: string | null): string | null {
  const cache = authState.userCache;
  return userId !== null && Object.hasOwn(cache, userId) ? cache[userId]!.avatarUrl || null : null;
}

const fromMessage = (message: Message): Answered => ({
  senderId: message.senderId,
  senderName: message.senderName ?? message.author?.displayName ?? null,
  senderAvatar: message.senderAvatar ?? message.author?.avatarUrl ?? null,
  message,
  placeholder: false,
});

export function ReplyPreview({ message }: { message: Message }) {
  const { t } = useLingui();
  const ctx = useMessageListContext();
  const { replyMessages } = useReplyState();
  const id = message.replyToId!;
  const snapshot = snapshotOf(message.replySnapshot);
  const looked = ctx.replyLookup?.get(id) ?? (Object.hasOwn(replyMessages, id) ? replyMessages[id] : undefined);
  const answered: Answered = snapshot
    ? fromSnapshot(snapshot)
    : looked
      ? fromMessage(looked)
      : { senderId: null, senderName: t`Unknown User`, senderAvatar: null, message: { content: t`Loading...` }, placeholder: true };
  if (!answered.senderAvatar) answered.senderAvatar = looked?.senderAvatar || cachedAvatar(answered.senderId);
  const { placeholder } = answered;
  const { channelId, isDM } = ctx;
  useEffect(() => {
    if (placeholder) void fetchReplyMessage(id, channelId, isDM);
  }, [placeholder, id, channelId, isDM]);

  const own = answered.senderId !== null && answered.senderId === ctx.user?.$id;
  const name = own ? t`You` : answered.senderName || t`User`;
  const color = answered.senderId ? nameColor(rolesOf(answered.senderId, ctx.parsedServerRoles)) : null;
  return (
    <div className="message-reply">
      <span className="message-reply-icon" aria-hidden="true">
        <ReplyIcon />
      </span>
      <Avatar name={answered.senderName || 'User'} src={answered.senderAvatar} size={16} />
      <button
        type="button"
        className="message-reply-name"
        style={color ? { color } : undefined}
        onClick={(event) => answered.senderId && ctx.showUserProfileCard(answered.senderId, { x: event.clientX, y: event.clientY })}
      >
        {name}
      </button>
      <button
        type="button"
        className="message-reply-text"
        disabled={placeholder}
        onClick={() => ctx.scrollToMessage(id)}
      >
        {placeholder ? answered.message.content : replySummary(answered.message)}
      </button>
    </div>
  );
}

function forwardSource(message: Message): ForwardSource | null {
  if (message.forwardedFrom) return message.forwardedFrom;
  const snapshot = snapshotOf(message.replySnapshot);
  return snapshot && typeof snapshot.authorName === 'string' ? (snapshot as ForwardSource) : null;
}

export function ForwardHeader({ message }: { message: Message }) {
  const { t } = useLingui();
  const source = forwardSource(message) ?? {};
  const server = source.serverId ? serverStoreState.servers.find((entry) => entry.id === source.serverId) : undefined;
  const channel = source.serverId && source.channelId
    ? (serverStoreState.serverChannels[source.serverId] ?? []).find((entry) => entry.id === source.channelId)
    : undefined;
  const channelName = source.channelName ?? channel?.name;
  const serverName = source.serverName ?? server?.name;
  const author = source.authorName || t`Unknown User`;
  const target =
    source.serverId && source.channelId && source.messageId
      ? `/servers/${pathSegment(source.serverId)}/channels/${pathSegment(source.channelId)}?msg=${encodeURIComponent(source.messageId)}`
      : null;
  const label = (
    <>
      {t`Forwarded from`} <strong>{author}</strong>
      {channelName && (
        <>
          {' '}
          {t`in`} #{channelName}
          {serverName && ` · ${serverName}`}
        </>
      )}
    </>
  );
  return target ? (
    <button type="button" className="message-forward" onClick={() => app().navigateTo(target)}>
      {label}
    </button>
  ) : (
    <div className="message-forward">{label}</div>
  );
}

export function EditedMarker({ editedAt }: { editedAt?: string }) {
  const { t } = useLingui();
  const at = editedAt ? new Date(editedAt) : null;
  const tip = at && Number.isFinite(at.getTime()) ? at.toLocaleString() : t`edited`;
  return (
    <span className="message-edited" title={tip}>
      {editedLabel(editedAt, clock.now())}
    </span>
  );
}

export function SendStatus({ message }: { message: Message }) {
  const { t } = useLingui();
  const [retrying, setRetrying] = useState(false);
  const tempId = message._tempId ?? message.id;
  if (message._status === 'sending') {
    return (
      <div className="message-status" role="status">
        <Spinner size="sm" />
        {t`Sending...`}
      </div>
    );
  }
  if (message._status !== 'failed') return null;
  const retry = () => {
    setRetrying(true);
    void retryMessage(tempId).finally(() => setRetrying(false));
  };
  return (
    <div className="message-status message-status-failed">
      <div className="message-status-line">
        <span>{t`Failed to send`}</span>
        <button type="button" className="message-status-retry" disabled={retrying} onClick={retry}>
          {retrying ? t`Retrying...` : t`Retry`}
        </button>
        <button type="button" className="message-status-remove" disabled={retrying} onClick={() => cancelOptimisticMessage(tempId)}>
          {t`Remove`}
        </button>
      </div>
      <div className="message-status-reason" role="alert">
        {sendFailureText(message)}
      </div>
    </div>
  );
}
