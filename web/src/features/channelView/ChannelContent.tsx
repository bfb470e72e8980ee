// A text channel: the timeline from the channel's buffer in the message list, the composer under
// it, the slow-mode countdown, jumps to a message, and the bulk-delete bar.
import { Trans, useLingui } from '@lingui/react/macro';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { Button } from '../../components/Button';
import { toast } from '../../components/Toast';
import { app } from '../../lib/appPort';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import type { Channel } from '../../lib/records/types';
import { authState, useAuthStore } from '../auth';
import { Composer, type ComposerMessage } from '../composer';
import {
  messageRow,
  deleteMessage,
  dismissGap,
  editMessage,
  fetchNewerMessages,
  fetchOlderMessages,
  forceRefreshMessages,
  jumpToMessageFetch,
  MessageListProvider,
  MessageSearchPanel,
  ScrollToBottomButton,
  setActiveChannel,
  useGapIndicator,
  useMessageList,
  useMessageLoading,
  useMessageOperations,
  useMessageSelection,
  VirtualMessageList,
  type Message,
  type MessageListValues,
  type SearchResult,
  type SendResult,
} from '../messages';
import { usePermissionStore, type BulkPermissionEntry } from '../permissions';
import { serverStoreState, useServerStore } from '../servers';
import { BulkSelectionBar } from './BulkSelectionBar';
import { ChannelHeader } from './ChannelHeader';
import { ports } from './ports';
import { channelRights, sendNotice } from './rules';
import { sendQueued, uploadAll } from './sending';
import { useSlowmode } from './slowmode';
import { timelineItems } from './timeline';

const logger = createLogger('ChannelContent');

const SCROLL_DEDUPE_MS = 3000;
const HIGHLIGHT_MS = 2000;
const FIND_EVERY_MS = 50;
const FIND_TRIES = 60;

export const SCROLL_TO_MESSAGE = 'scrollToMessage';

export function emitScrollToMessage(messageId: string): void {
  window.dispatchEvent(new CustomEvent(SCROLL_TO_MESSAGE, { detail: { messageId } }));
}

const time = (message: Message) =>
  new Date(message.createdAt).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });


export interface ChannelContentProps {
  channel: Channel;
  serverName: string;
  isMobile: boolean;
  onToggleMemberList?: () => void;
  onMobileBack?: () => void;
  onToggleSearch?: () => void;
  showSearch: boolean;
  onCloseSearch: () => void;
  /** Stands where the composer would in preview mode. */
  previewBanner: ReactNode | null;
}

function useRights(serverId: string, channelId: string) {
  const entry = usePermissionStore((store) =>
    Object.hasOwn(store.bulkPermissionCache, serverId) ? (store.bulkPermissionCache[serverId] as BulkPermissionEntry) : undefined,
  );
  const server = useServerStore((store) => store.servers.find((s) => s.id === serverId) ?? store.currentServer);
  const userId = useAuthStore((store) => store.user?.$id ?? null);
  return { ...channelRights(entry, server, userId, channelId), server };
}

/** Finds the message's row (it may still be rendering), centres and highlights it. */
function useJump(setHighlight: (id: string | null) => void) {
  const last = useRef<{ id: string; at: number } | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => timers.current.forEach(clearTimeout), []);
  return useCallback(
    (messageId: string) => {
      const now = Date.now();
      if (last.current?.id === messageId && now - last.current.at < SCROLL_DEDUPE_MS) return;
      last.current = { id: messageId, at: now };
      let tries = 0;
      const look = () => {
        const row = messageRow(messageId);
        if (row) {
          row.scrollIntoView({ block: 'center', behavior: 'smooth' });
          setHighlight(messageId);
          timers.current.push(setTimeout(() => setHighlight(null), HIGHLIGHT_MS));
          return;
        }
        tries += 1;
        if (tries < FIND_TRIES) timers.current.push(setTimeout(look, FIND_EVERY_MS));
      };
      look();
    },
    [setHighlight],
  );
}

export function ChannelContent(props: ChannelContentProps) {
  const { t } = useLingui();
  const { channel } = props;
  const channelId = channel.id;
  const serverId = channel.serverId;
  const navigate = useNavigate();
  const location = useLocation();
  const user = useAuthStore((store) => store.user);
  const messages = useMessageList();
  const loading = useMessageLoading();
  const gap = useGapIndicator();
  const selection = useMessageSelection((store) => ({ active: store.active, channelId: store.channelId }));
  const { canManage, canBypassSlowmode, server } = useRights(serverId, channelId);
  const slowmode = useSlowmode(channelId, channel.slowModeSeconds ?? 0, canBypassSlowmode);
  const ops = useMessageOperations(user);
  const { setReplyingToMessage, setEditingMessage, handleReaction } = ops;
  const [unreadSince, setUnreadSince] = useState<number | null>(null);
  const [atBottom, setAtBottom] = useState(true);
  const [highlight, setHighlight] = useState<string | null>(null);
  const scrollToBottom = useRef<(() => void) | null>(null);
  const recheck = useRef<(() => void) | null>(null);
  const olderInFlight = useRef(false);
  const [newCount, setNewCount] = useState(0);
  const shownCount = useRef(messages.length);
  const jump = useJump(setHighlight);

  // Opening a channel: fresh per-channel state, the unread marker, its buffer and its pins.
  useEffect(() => {
    setReplyingToMessage(null);
    setEditingMessage(null);
    setHighlight(null);
    setNewCount(0);
    const unread = serverStoreState.unreadCounts[channelId] ?? 0;
    setUnreadSince(unread > 0 ? Date.now() : null);
    setActiveChannel(channelId, false);
    ports().fetchPins(channelId);
  }, [channelId, setReplyingToMessage, setEditingMessage]);

  useEffect(() => {
    const onScrollTo = (event: Event) => {
      const id = (event as CustomEvent<{ messageId?: unknown }>).detail?.messageId;
      if (typeof id === 'string') jump(id);
    };
    window.addEventListener(SCROLL_TO_MESSAGE, onScrollTo);
    return () => window.removeEventListener(SCROLL_TO_MESSAGE, onScrollTo);
  }, [jump]);

  // "?msg=" once the buffer is ready: the query leaves the address, the message is brought in.
  const wanted = new URLSearchParams(location.search).get('msg');
  useEffect(() => {
    if (!wanted || !loading.ready) return;
    const rest = new URLSearchParams(location.search);
    rest.delete('msg');
    const query = rest.toString();
    navigate(`${location.pathname}${query ? `?${query}` : ''}`, { replace: true });
    if (messageRow(wanted)) {
      jump(wanted);
      return;
    }
    void jumpToMessageFetch(channelId, wanted, false).then((result) => {
      if (!result.success) {
        logger.warn('Deep link jump failed:', result.error ?? result.reason);
        return;
      }
      emitScrollToMessage(wanted);
    });
  }, [wanted, loading.ready, channelId, jump, location.pathname, location.search, navigate]);

  // Messages that arrive while the reader is scrolled up are counted until the bottom is reached.
  useEffect(() => {
    const grown = messages.length - shownCount.current;
    shownCount.current = messages.length;
    if (grown > 0 && loading.ready && !loading.isLoading && !atBottom) setNewCount((count) => count + grown);
  }, [messages.length, loading.ready, loading.isLoading, atBottom]);

  const items = useMemo(() => timelineItems(messages, unreadSince, loading.hasNewer), [messages, unreadSince, loading.hasNewer]);

  const loadOlder = useCallback(() => {
    if (olderInFlight.current || !loading.hasMore) return;
    olderInFlight.current = true;
    void fetchOlderMessages(channelId).finally(() => {
      olderInFlight.current = false;
      setTimeout(() => recheck.current?.(), 200);
    });
  }, [channelId, loading.hasMore]);

  const loadNewer = useCallback(() => {
    if (!loading.hasNewer || loading.isLoadingNewer) return;
    void fetchNewerMessages(channelId);
  }, [channelId, loading.hasNewer, loading.isLoadingNewer]);

  const toPresent = useCallback(async () => {
    if (loading.hasNewer) {
      dismissGap(channelId);
      await forceRefreshMessages(channelId, false);
    }
    scrollToBottom.current?.();
  }, [channelId, loading.hasNewer]);

  const onAtBottom = useCallback((bottom: boolean) => {
    setAtBottom(bottom);
    if (bottom) {
      setUnreadSince(null);
      setNewCount(0);
    }
  }, []);

  const followResult = useCallback(
    (result: SendResult) => {
      if (result.success) {
        slowmode.recordSend();
        return;
      }
      const notice = sendNotice(result);
      if (notice.kind === 'slowmode') slowmode.syncFromServer(notice.retryAfter);
      else if (notice.kind === 'dialog') app().showError(notice.title, notice.message);
    },
    [slowmode],
  );

  const onEdit = useCallback(
    async (messageId: string, text: string) => {
      if (!text.trim()) {
        setEditingMessage(null);
        return true;
      }
      const result = await editMessage(messageId, text);
      if (!result.success) {
        app().showError(t`Edit failed`, t`Couldn't edit your message. Try again.`);
        return false;
      }
      setEditingMessage(null);
      return true;
    },
    [setEditingMessage, t],
  );

  const onSend = useCallback(
    async (text: string, replyId: string | null, files: File[] | null, stickerIds: string[] | null, silent: boolean, externalStickers?: { id: string; name: string; url: string }[] | null) => {
      const chosen = files ?? [];
      const hasStickers = (stickerIds?.length ?? 0) + (externalStickers?.length ?? 0) > 0;
      if (!text.trim() && chosen.length === 0 && !hasStickers) return;
      setUnreadSince(null);
      if (ops.editingMessage) {
        await onEdit(ops.editingMessage.id, text);
        return;
      }
      const me = authState.user;
      const nickname = serverStoreState.myMemberData[serverId]?.nickname;
      const payload = {
        content: text,
        channelId,
        serverId,
        senderId: me?.$id,
        // Files go under the server nickname, plain text under the user's name (the server applies its own).
        senderName: (chosen.length > 0 && nickname) || me?.name || me?.username,
        timestamp: new Date().toISOString(),
        replyToId: replyId ?? ops.replyingToMessage?.id ?? null,
        ...(stickerIds?.length ? { stickerIds } : {}),
        ...(externalStickers?.length ? { externalStickers } : {}),
        ...(silent ? { suppressNotifications: true } : {}),
      };
      try {
        if (chosen.length > 0) {
          const addresses = await uploadAll(chosen);
          if (addresses.length === 0 && !text.trim()) return;
          try {
            await sendQueued(payload, addresses, followResult);
          } catch {
            app().showError(t`Upload failed`, t`Couldn't upload your file. Check your connection and try again.`);
          }
        } else {
          localStorage.setItem('currentChannelId', channelId);
          await sendQueued(payload, [], followResult);
        }
      } catch (error) {
        logger.error('Send failed:', error);
        app().showError(t`Message not sent`, t`Couldn't send your message. Check your connection and try again.`);
      } finally {
        setReplyingToMessage(null);
        setEditingMessage(null);
      }
    },
    [channelId, serverId, ops.editingMessage, ops.replyingToMessage, onEdit, followResult, setReplyingToMessage, setEditingMessage, t],
  );

  const onDelete = useCallback(
    async (messageId: string) => {
      const sure = await app().showConfirm({
        title: t`Delete Message`,
        message: t`Are you sure you want to delete this message? This action cannot be undone.`,
        confirmText: t`Delete`,
      });
      if (!sure) return;
      const result = await deleteMessage(messageId);
      if (!result.success) app().showError(t`Delete failed`, t`Couldn't delete message. Try again.`);
    },
    [t],
  );

  const onReply = useCallback(
    (message: Message) => {
      setEditingMessage(null);
      setReplyingToMessage(message);
      setTimeout(() => document.querySelector<HTMLTextAreaElement>('.composer textarea')?.focus(), 100);
    },
    [setEditingMessage, setReplyingToMessage],
  );

  const onSearchResult = useCallback(
    async (result: SearchResult) => {
      if (!result.channelId) {
        toast.error(t`Could not determine channel`);
        props.onCloseSearch();
        return;
      }
      if (!result.createdAt) {
        toast.error(t`Could not determine message time`);
        props.onCloseSearch();
        return;
      }
      props.onCloseSearch();
      if (result.channelId !== channelId) {
        app().navigateTo(`/servers/${pathSegment(serverId)}/channels/${pathSegment(result.channelId)}?msg=${encodeURIComponent(result.id)}`);
        return;
      }
      const fetched = await jumpToMessageFetch(channelId, result.id, false);
      if (fetched.success) emitScrollToMessage(result.id);
      else toast.error(t`Couldn't load that message. Try again.`);
    },
    [channelId, serverId, props, t],
  );

  const values = useMemo<MessageListValues>(
    () => ({
      user,
      formatTimestamp: time,
      highlightedMessageId: highlight,
      showUserProfileCard: ports().showProfileCard,
      scrollToMessage: emitScrollToMessage,
      handleReplyClick: onReply,
      handleEditClick: (message) => setEditingMessage(message),
      handleDeleteMessage: (id) => void onDelete(id),
      handleReaction,
      currentServer: server,
      canManageMessages: canManage,
      canReact: props.previewBanner === null,
      isPreview: props.previewBanner !== null,
      channelId,
      isDM: false,
      serverId,
    }),
    [user, highlight, onReply, setEditingMessage, onDelete, handleReaction, server, canManage, props.previewBanner, channelId, serverId],
  );

  const failedToLoad = loading.fetchError && messages.length === 0;
  const selecting = selection.active && selection.channelId === channelId;
  const gapText = gap.gapCount > 0 ? `${gap.gapCount} ${gap.gapCount === 1 ? t`new message` : t`new messages`} — ` : '';

  return (
    <MessageListProvider value={values}>
      <section className="channel-content" aria-label={channel.name}>
        <ChannelHeader
          channel={channel}
          serverName={props.serverName}
          isMobile={props.isMobile}
          onToggleMemberList={props.onToggleMemberList}
          onMobileBack={props.onMobileBack}
          onToggleSearch={props.onToggleSearch}
          showSearch={props.showSearch}
        />
        <div className="channel-content-body">
          <div className="channel-content-main">
            {selecting ? <BulkSelectionBar channelId={channelId} serverId={serverId} messages={messages} /> : null}
            {failedToLoad ? (
              <div className="channel-content-error" role="alert">
                <p>
                  {/permission|403|orbidden/.test(loading.fetchError ?? '')
                    ? t`You don't have permission to view this channel.`
                    : t`Messages failed to load.`}
                </p>
                <Button size="sm" onClick={() => setActiveChannel(channelId, false)}>
                  <Trans>Try again</Trans>
                </Button>
              </div>
            ) : (
              <div className="channel-content-log">
                <VirtualMessageList
                  conversationId={channelId}
                  items={items}
                  isLoadingOlder={loading.isLoadingOlder}
                  isLoadingNewer={loading.isLoadingNewer}
                  hasMore={loading.hasMore}
                  hasNewer={loading.hasNewer}
                  onLoadOlder={loadOlder}
                  onLoadNewer={loadNewer}
                  onAtBottomChange={onAtBottom}
                  highlightedMessageId={highlight}
                  scrollToBottomRef={scrollToBottom}
                  recheckSentinelsRef={recheck}
                />
                {loading.hasNewer && !loading.isLoadingNewer ? (
                  <button type="button" className="channel-content-present" onClick={() => void toPresent()}>
                    {gapText}
                    <Trans>Jump to Present</Trans>
                  </button>
                ) : (
                  <ScrollToBottomButton visible={!atBottom} hasNewMessages={newCount > 0} onClick={() => void toPresent()} />
                )}
                {newCount > 0 && !loading.hasNewer ? (
                  <button type="button" className="channel-content-new" onClick={() => scrollToBottom.current?.()}>
                    {newCount === 1 ? <Trans>{newCount} new message</Trans> : <Trans>{newCount} new messages</Trans>}
                  </button>
                ) : null}
              </div>
            )}
            {props.previewBanner ?? (
              <Composer
                currentChannel={{ id: channelId, name: channel.name, serverId }}
                onSendMessage={onSend}
                onEditMessage={onEdit}
                replyingToMessage={ops.replyingToMessage as ComposerMessage | null}
                setReplyingToMessage={(message) => setReplyingToMessage(message as Message | null)}
                editingMessage={ops.editingMessage as ComposerMessage | null}
                setEditingMessage={(message) => setEditingMessage(message as Message | null)}
                slowmodeRemaining={slowmode.slowmodeRemaining}
              />
            )}
          </div>
          {props.showSearch ? (
            <MessageSearchPanel
              isOpen
              onClose={props.onCloseSearch}
              channelId={channelId}
              serverId={serverId}
              channelName={channel.name}
              onResultClick={(result) => void onSearchResult(result)}
            />
          ) : null}
        </div>
      </section>
    </MessageListProvider>
  );
}
