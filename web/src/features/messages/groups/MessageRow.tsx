// One message of a group: its parts, its emphasis, and the ways to act on it (hover toolbar,
// right-click or keyboard menu, long press on touch screens, clicks in selection mode).
import { useLingui } from '@lingui/react/macro';
import { useCallback, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react';
import { MarkdownRenderer } from '../../messageText';
import { channelLayoutOf } from '../../servers';
import type { MessageActionEnv, MessageActionId } from '../actions/actionList';
import { MessageActionSheet } from '../actions/MessageActionSheet';
import { MessageContextMenu } from '../actions/MessageContextMenu';
import { MessageToolbar } from '../actions/MessageToolbar';
import {
  copyMessageLink,
  copyMessageText,
  forwardMessage,
  isMessageSaved,
  markMessageUnread,
  reportMessage,
  toggleSaved,
  togglePin,
  type MessagePlace,
} from '../actions/messageActions';
import { clickInSelection, enterSelectionMode, useMessageSelection } from '../actions/selection';
import { toggleSuppressedEmbeds, useSuppressedEmbeds } from '../actions/suppressedEmbeds';
import { messagePorts } from '../ports';
import type { Message } from '../types';
import { useMessageListContext } from './context';
import { isJumboEmoji, showsText } from './content';
import { EditedMarker, ForwardHeader, ReplyPreview, SendStatus } from './MessageParts';

const LONG_PRESS_MS = 500;
const MOVE_TOLERANCE = 10;

export type Surface = { kind: 'menu'; x: number; y: number } | { kind: 'sheet'; top: number } | null;

function useLongPress(onPress: (top: number) => void) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const start = useRef<{ x: number; y: number } | null>(null);
  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    start.current = null;
  };
  return {
    onPointerDown: (event: PointerEvent<HTMLElement>) => {
      if (event.pointerType !== 'touch') return;
      const top = event.currentTarget.getBoundingClientRect().top;
      start.current = { x: event.clientX, y: event.clientY };
      timer.current = setTimeout(() => {
        timer.current = null;
        navigator.vibrate?.(50);
        onPress(top);
      }, LONG_PRESS_MS);
    },
    onPointerMove: (event: PointerEvent<HTMLElement>) => {
      const from = start.current;
      if (from && Math.hypot(event.clientX - from.x, event.clientY - from.y) > MOVE_TOLERANCE) cancel();
    },
    onPointerUp: cancel,
    onPointerCancel: cancel,
  };
}

const mentionsUser = (message: Message, userId: string | undefined) =>
  userId !== undefined && (message.mentions ?? []).some((mention) => mention.id === userId);

export function MessageRow({
  message,
  groupIds,
  showTime,
}: {
  message: Message;
  /** The ids of the message's group, in order: the reach of a Shift-click. */
  groupIds: readonly string[];
  /** A run's later messages show their time on hover. */
  showTime: boolean;
}) {
  const { t } = useLingui();
  const ctx = useMessageListContext();
  const selection = useMessageSelection();
  const { ids: suppressed } = useSuppressedEmbeds();
  const [surface, setSurface] = useState<Surface>(null);
  const row = useRef<HTMLDivElement | null>(null);
  const selecting = selection.active && selection.channelId === ctx.channelId;
  const selected = selecting && selection.selectedIds.has(message.id);
  const isOwn = ctx.user?.$id !== undefined && message.senderId === ctx.user.$id;
  const isPinned = ctx.pinnedMessageIds?.has(message.id) ?? false;
  const place: MessagePlace = { channelId: ctx.channelId, serverId: ctx.serverId, isDM: ctx.isDM };
  const canManage = ctx.canManageMessages;
  const hasText = (message.content ?? '').trim() !== '';
  const hasEmbeds = (message.embeds?.length ?? 0) > 0;
  const env: MessageActionEnv = {
    isOwn,
    hasText,
    canManage,
    isPinned,
    isSaved: surface ? isMessageSaved(message.id) : false,
    hasEmbeds,
    embedsSuppressed: (suppressed ?? []).includes(message.id),
    isDM: ctx.isDM,
  };
  const tools = !ctx.isPreview && !selecting && !message._optimistic;

  const close = useCallback(() => setSurface(null), []);
  const run = (id: MessageActionId) => {
    const actions: Record<MessageActionId, () => void> = {
      reply: () => ctx.handleReplyClick(message),
      copy: () => void copyMessageText(message),
      edit: () => ctx.handleEditClick(message),
      pin: () => togglePin(message, isPinned),
      save: () => toggleSaved(message),
      copyLink: () => void copyMessageLink(message, place),
      markUnread: () => void markMessageUnread(message, place),
      suppressEmbeds: () => toggleSuppressedEmbeds(message.id),
      forward: () => forwardMessage(message),
      report: () => reportMessage(message),
      select: () => enterSelectionMode(ctx.channelId),
      delete: () => ctx.handleDeleteMessage(message.id),
    };
    actions[id]();
  };

  const press = useLongPress((top) => tools && setSurface({ kind: 'sheet', top }));
  const onContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    if (!tools || (event.nativeEvent as PointerEvent['nativeEvent']).pointerType === 'touch') return;
    event.preventDefault();
    setSurface({ kind: 'menu', x: event.clientX, y: event.clientY });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (selecting && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      return clickInSelection(message.id, event.shiftKey, groupIds);
    }
    if (tools && (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10'))) {
      event.preventDefault();
      const box = event.currentTarget.getBoundingClientRect();
      setSurface({ kind: 'menu', x: box.right - 220, y: box.top });
    }
  };
  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (selecting) clickInSelection(message.id, event.shiftKey, groupIds);
  };
  const setRef = (element: HTMLDivElement | null) => {
    row.current = element;
    if (!ctx.messageRefs) return;
    if (element) ctx.messageRefs.set(message.id, element);
    else ctx.messageRefs.delete(message.id);
  };

  const classes = ['message-row'];
  if (mentionsUser(message, ctx.user?.$id)) classes.push('message-row-mention');
  if (isPinned) classes.push('message-row-pinned');
  if (ctx.highlightedMessageId === message.id) classes.push('message-row-highlight');
  if (message._status === 'sending') classes.push('message-row-sending');
  if (message._status === 'failed') classes.push('message-row-failed');
  if (selected) classes.push('message-row-selected');
  const shown = showsText(message);

  return (
    <div
      ref={setRef}
      className={classes.join(' ')}
      data-message-id={message.id}
      tabIndex={0}
      aria-label={t`Message from ${message.senderName || t`Unknown User`}`}
      onContextMenu={onContextMenu}
      onKeyDown={onKeyDown}
      onClick={onClick}
      {...press}
    >
      {showTime && (
        <span className="message-hover-time" aria-hidden="true">
          {ctx.formatTimestamp(message)}
        </span>
      )}
      {message.replyToId && <ReplyPreview message={message} />}
      {message.messageType === 'forwarded' && <ForwardHeader message={message} />}
      {shown && (
        <MessageText message={message} />
      )}
      {message.isEdited && <EditedMarker editedAt={message.editedAt} />}
      <SendStatus message={message} />
      {tools && (
        <MessageToolbar
          isOwn={isOwn}
          canManage={canManage}
          canReact={ctx.canReact}
          onReply={() => ctx.handleReplyClick(message)}
          onReact={() => ctx.handleReaction(message.id, null, false)}
          onEdit={() => ctx.handleEditClick(message)}
          onDelete={() => ctx.handleDeleteMessage(message.id)}
        />
      )}
      {selecting && (
        <input
          type="checkbox"
          className="message-select"
          aria-label={t`Select message`}
          checked={selected}
          readOnly
          tabIndex={-1}
        />
      )}
      {surface?.kind === 'menu' && (
        <MessageContextMenu
          at={surface}
          env={env}
          onAction={run}
          onClose={() => {
            close();
            row.current?.focus();
          }}
        />
      )}
      {surface?.kind === 'sheet' && (
        <MessageActionSheet
          messageTop={surface.top}
          env={env}
          onReact={(emoji) => ctx.canReact && ctx.handleReaction(message.id, emoji, false)}
          onPicker={() => ctx.handleReaction(message.id, null, false)}
          onAction={run}
          onClose={close}
        />
      )}
    </div>
  );
}

function MessageText({ message }: { message: Message }) {
  const ctx = useMessageListContext();
  const { serverId, parsedServerRoles, openChannel } = ctx;
  const onUserMention = useCallback((name: string, event: MouseEvent<HTMLElement>) => {
    const lower = name.toLowerCase();
    if (lower === 'everyone' || lower === 'here') return;
    messagePorts.get().profiles.showProfileByName(name, { x: event.clientX, y: event.clientY });
  }, []);
  const onChannelMention = useCallback((idOrName: string) => openChannel?.(idOrName), [openChannel]);
  const channelResolver = useCallback(
    (channelId: string) => {
      const channel = serverId ? channelLayoutOf(serverId)?.channels.find((entry) => entry.id === channelId) : undefined;
      return channel ? { name: channel.name, type: channel.type } : null;
    },
    [serverId],
  );
  const roleResolver = useCallback(
    (roleId: string) => {
      const role = parsedServerRoles.customRoles.find((entry) => entry.id === roleId);
      return role ? { name: role.name, color: role.color ?? null } : null;
    },
    [parsedServerRoles],
  );
  return (
    <MarkdownRenderer
      content={message.content}
      className={isJumboEmoji(message.content) ? 'message-text jumbo-emoji' : 'message-text'}
      mentions={message.mentions}
      onUserMention={onUserMention}
      onChannelMention={onChannelMention}
      channelResolver={channelResolver}
      roleResolver={roleResolver}
    />
  );
}
