// The page of a one-to-one conversation at "/dm/:dmId": the peer's header, the timeline and the
// composer of the channel view over the peer's buffer, the relationship bar and the profile panel.
import { Trans, useLingui } from '@lingui/react/macro';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { Button } from '../../components/Button';
import { toast } from '../../components/Toast';
import { useResizablePanel } from '../../components/ResizablePanel';
import { app } from '../../lib/appPort';
import { createLogger } from '../../lib/logger';
import { isSafeId } from '../../lib/paths';
import { getJWT, useAuthStore } from '../auth';
import { Composer, type ComposerMessage } from '../composer';
import {
  messageRow,
  deleteMessage,
  dismissGap,
  editMessage,
  fetchNewerMessages,
  fetchOlderMessages,
  forceRefreshMessages,
  groupMessages,
  jumpToMessageFetch,
  MessageListProvider,
  MessageSearchPanel,
  ScrollToBottomButton,
  setActiveChannel,
  updateReadStatus,
  useGapIndicator,
  useMessageList,
  useMessageLoading,
  useMessageOperations,
  VirtualMessageList,
  type ListItem,
  type Message,
  type MessageListValues,
  type SearchResult,
} from '../messages';
import { usePresenceStore } from '../presence';
import { DmProfilePanel } from './DmProfilePanel';
import { DirectMessageHeader, DmRelationshipBar, EmptyConversation } from './parts';
import { ports } from './ports';
import { isBlockedStatus, isFriendStatus, PLACEHOLDER, useRecipientManager, useRelationship } from './recipient';
import { dmPayload, followSend, sendDm, uploadDmFiles } from './sending';
import './dm.css';

const logger = createLogger('DirectMessage');

const READ_EVERY_MS = 60_000;
const HIGHLIGHT_MS = 2000;
const NARROW_PX = 768;

const time = (message: Message) =>
  new Date(message.createdAt).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });


function useNarrow(): boolean {
  const [narrow, setNarrow] = useState(() => window.innerWidth < NARROW_PX);
  useEffect(() => {
    const resize = () => setNarrow(window.innerWidth < NARROW_PX);
    window.addEventListener('resize', resize);
    return () => window.removeEventListener('resize', resize);
  }, []);
  return narrow;
}

/** The peer id of the address, only when it is a well-formed id. */
function usePeerId(): string | null {
  const { pathname } = useLocation();
  const raw = pathname.startsWith('/dm/') ? pathname.slice(4).split('/')[0] : '';
  let id: string;
  try {
    id = decodeURIComponent(raw ?? '');
  } catch {
    return null;
  }
  return isSafeId(id) ? id : null;
}

export default function DirectMessagePage() {
  const peerId = usePeerId();
  if (!peerId) return null;
  return <DirectMessage key={peerId} peerId={peerId} />;
}

function useReadAcknowledgement(peerId: string, ready: boolean): void {
  useEffect(() => {
    if (!ready) return;
    const mark = () => void updateReadStatus(peerId).catch((error: unknown) => logger.warn('Error marking messages as read:', error));
    mark();
    const timer = setInterval(mark, READ_EVERY_MS);
    return () => clearInterval(timer);
  }, [peerId, ready]);
}

function DirectMessage({ peerId }: { peerId: string }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const location = useLocation();
  const narrow = useNarrow();
  const user = useAuthStore((store) => store.user);
  const { recipient, isInitialLoadComplete, error, setError } = useRecipientManager(peerId);
  const [status, refreshStatus] = useRelationship(peerId);
  const presence = usePresenceStore((store) => store.presenceMap[peerId]);
  const messages = useMessageList();
  const loading = useMessageLoading();
  const gap = useGapIndicator();
  const ops = useMessageOperations(user);
  const { setReplyingToMessage, setEditingMessage, handleReaction } = ops;
  const [panelShown, setPanelShown] = useState(!narrow);
  const [searchOpen, setSearchOpen] = useState(false);
  const [highlight, setHighlight] = useState<string | null>(null);
  const [atBottom, setAtBottom] = useState(true);
  const [droppedFiles, setDroppedFiles] = useState<File[] | null>(null);
  const [dragging, setDragging] = useState(false);
  const scrollToBottom = useRef<(() => void) | null>(null);
  const olderInFlight = useRef(false);
  const newerInFlight = useRef(false);
  const prefetched = useRef(false);
  const panel = useResizablePanel('panel-width-dmUserSidebar', 340, 280, 440, 'right');
  const peer = recipient ?? { ...PLACEHOLDER, id: peerId };
  const isFriend = isFriendStatus(status);

  useEffect(() => setPanelShown(!narrow), [narrow]);
  useReadAcknowledgement(peerId, Boolean(user) && recipient !== null);

  // The first window's reactions, once.
  useEffect(() => {
    if (prefetched.current || messages.length === 0) return;
    prefetched.current = true;
    ports().prefetchReactions(messages.slice(0, 25).map((message) => message.id));
  }, [messages]);

  const scrollTo = useCallback((messageId: string) => {
    const row = messageRow(messageId);
    if (!row) return false;
    row.scrollIntoView({ block: 'center', behavior: 'smooth' });
    setHighlight(messageId);
    setTimeout(() => setHighlight((current) => (current === messageId ? null : current)), HIGHLIGHT_MS);
    return true;
  }, []);

  // "?msg=" once the first load is done: the query leaves the address, the message is brought in.
  const wanted = new URLSearchParams(location.search).get('msg');
  useEffect(() => {
    if (!wanted || !isInitialLoadComplete) return;
    const rest = new URLSearchParams(location.search);
    rest.delete('msg');
    const query = rest.toString();
    void navigate(`${location.pathname}${query ? `?${query}` : ''}`, { replace: true });
    if (scrollTo(wanted)) return;
    void jumpToMessageFetch(peerId, wanted, true)
      .then((result) => {
        if (!result.success) throw new Error(result.error ?? 'not found');
        ports().prefetchReactions(messages.map((message) => message.id));
        let tries = 0;
        const attempt = () => {
          tries += 1;
          if (!scrollTo(wanted) && tries < 3) setTimeout(attempt, 300);
        };
        setTimeout(attempt, 200);
      })
      .catch((failure: unknown) => logger.warn('Deep link jump failed:', failure));
  }, [wanted, isInitialLoadComplete, peerId, location.pathname, location.search, navigate, scrollTo, messages]);

  const items = useMemo<ListItem[]>(() => {
    const list: ListItem[] = [{ type: 'load-more', key: 'load-more-trigger' }, ...groupMessages(messages)];
    if (loading.hasNewer) list.push({ type: 'load-more-newer', key: 'load-more-newer-trigger' });
    return list;
  }, [messages, loading.hasNewer]);

  const loadOlder = useCallback(() => {
    if (olderInFlight.current || !loading.hasMore) return;
    olderInFlight.current = true;
    void fetchOlderMessages(peerId)
      .catch((failure: unknown) => logger.warn('Error loading more messages:', failure))
      .finally(() => {
        olderInFlight.current = false;
      });
  }, [peerId, loading.hasMore]);

  const loadNewer = useCallback(() => {
    if (newerInFlight.current || !loading.hasNewer) return;
    newerInFlight.current = true;
    void fetchNewerMessages(peerId)
      .catch((failure: unknown) => logger.warn('Error loading newer messages:', failure))
      .finally(() => {
        newerInFlight.current = false;
      });
  }, [peerId, loading.hasNewer]);

  const onEdit = useCallback(
    async (messageId: string, text: string) => {
      if (!text.trim()) {
        setEditingMessage(null);
        return true;
      }
      try {
        const result = await editMessage(messageId, text);
        if (!result.success) {
          app().showError(t`Edit Failed`, result.error || t`Failed to edit message. Please try again.`);
          return false;
        }
        setEditingMessage(null);
        return true;
      } catch {
        app().showError(t`Edit Failed`, t`Failed to edit message. Please try again.`);
        return false;
      }
    },
    [setEditingMessage, t],
  );

  const sender = useMemo(() => ({ id: user?.$id ?? '', name: user?.name || user?.username || '' }), [user]);

  const onUpload = useCallback(
    async (files: File[], text: string, replyToId: string | null) => {
      if (files.length === 0) return;
      try {
        const addresses = await uploadDmFiles(peerId, files, (await getJWT()) ?? null);
        if (addresses.length === 0 && !text.trim()) return;
        const payload = dmPayload(peerId, sender, text || '', replyToId);
        if (!replyToId) delete payload.replyToId;
        void sendDm(payload, addresses);
        scrollToBottom.current?.();
      } catch (failure) {
        logger.error('Upload failed:', failure);
        app().showError(t`Upload Failed`, t`Failed to upload file. Please try again.`);
      }
    },
    [peerId, sender, t],
  );

  const onSend = useCallback(
    async (text: string, replyId: string | null, files: File[] | null, stickerIds: string[] | null, silent: boolean, externalStickers?: { id: string; name: string; url: string }[] | null) => {
      const chosen = files ?? [];
      const stickers = (stickerIds?.length ?? 0) + (externalStickers?.length ?? 0) > 0;
      if (!text.trim() && chosen.length === 0 && !stickers) return;
      if (ops.editingMessage) {
        await onEdit(ops.editingMessage.id, text);
        return;
      }
      try {
        if (chosen.length > 0) await onUpload(chosen, text, replyId ?? ops.replyingToMessage?.id ?? null);
        else {
          const payload = {
            ...dmPayload(peerId, sender, text, replyId ?? ops.replyingToMessage?.id ?? null),
            attachmentIds: [],
            suppressNotifications: silent,
            ...(stickerIds?.length ? { stickerIds } : {}),
            ...(externalStickers?.length ? { externalStickers } : {}),
          };
          void sendDm(payload, []).then(followSend);
        }
        scrollToBottom.current?.();
      } catch (failure) {
        logger.error('Send failed:', failure);
        app().showError(t`Message Send Failed`, t`Failed to send message. Please try again.`);
      } finally {
        setReplyingToMessage(null);
        setEditingMessage(null);
      }
    },
    [peerId, sender, ops.editingMessage, ops.replyingToMessage, onEdit, onUpload, setReplyingToMessage, setEditingMessage, t],
  );

  const onDelete = useCallback(
    async (messageId: string) => {
      const sure = await app().showConfirm({
        title: t`Delete Message?`,
        message: t`Are you sure you want to delete this message?`,
        confirmText: t`Delete`,
      });
      if (sure) await deleteMessage(messageId);
    },
    [t],
  );

  const onReply = useCallback(
    (message: Message) => {
      setEditingMessage(null);
      setReplyingToMessage(message);
      setTimeout(() => document.querySelector<HTMLTextAreaElement>('.dm-page textarea')?.focus(), 100);
    },
    [setEditingMessage, setReplyingToMessage],
  );

  const onSearchResult = useCallback(
    async (result: SearchResult) => {
      setSearchOpen(false);
      const fetched = await jumpToMessageFetch(peerId, result.id, true);
      if (!fetched.success) {
        toast.error(t`Couldn't load that message. Try again.`);
        return;
      }
      let tries = 0;
      const look = () => {
        tries += 1;
        if (!scrollTo(result.id) && tries < 60) setTimeout(look, 50);
      };
      look();
    },
    [peerId, scrollTo, t],
  );

  const openProfile = useCallback(() => {
    const name = peer.username;
    app().navigateTo(`/profile/${encodeURIComponent(name || peerId)}`);
  }, [peer.username, peerId]);

  const values = useMemo<MessageListValues>(
    () => ({
      user,
      formatTimestamp: time,
      highlightedMessageId: highlight,
      showUserProfileCard: ports().showProfileCard,
      scrollToMessage: (id) => void scrollTo(id),
      handleReplyClick: onReply,
      handleEditClick: (message) => {
        setReplyingToMessage(null);
        setEditingMessage(message);
      },
      handleDeleteMessage: (id) => void onDelete(id),
      handleReaction,
      currentServer: null,
      canManageMessages: false,
      canReact: true,
      isPreview: false,
      channelId: peerId,
      isDM: true,
      serverId: null,
    }),
    [user, highlight, scrollTo, onReply, setReplyingToMessage, setEditingMessage, onDelete, handleReaction, peerId],
  );

  if (error && !loading.isLoading) {
    return (
      <div className="dm-error" role="alert">
        <h2>
          <Trans>Error loading messages</Trans>
        </h2>
        <p>{error}</p>
        <Button
          onClick={() => {
            setError(null);
            setActiveChannel(peerId, true);
          }}
        >
          <Trans>Try Again</Trans>
        </Button>
      </div>
    );
  }

  const empty = !loading.isLoading && messages.length === 0 && loading.ready;
  const showBar = status !== null && !isFriend && !isBlockedStatus(status);
  const missed = gap.gapCount;
  return (
    <MessageListProvider value={values}>
      <div
        className="dm-page"
        onDragEnter={(event) => {
          if (event.dataTransfer.types.includes('Files')) setDragging(true);
        }}
        onDragOver={(event) => {
          if (dragging) event.preventDefault();
        }}
        onDragLeave={(event) => {
          if (event.currentTarget === event.target) setDragging(false);
        }}
        onDrop={(event) => {
          if (!dragging) return;
          event.preventDefault();
          setDragging(false);
          setDroppedFiles([...event.dataTransfer.files]);
        }}
      >
        <div className="dm-column">
          <DirectMessageHeader
            peerId={peerId}
            recipient={peer}
            presence={presence}
            statusText={presence?.statusText ?? ''}
            narrow={narrow}
            panelShown={panelShown}
            searchOpen={searchOpen}
            callButton={ports().callControls(peerId, isFriend)}
            onBack={() => app().navigateTo('/dashboard')}
            onProfile={openProfile}
            onTogglePanel={() => setPanelShown((shown) => !shown)}
            onSearch={() => setSearchOpen((open) => !open)}
          />
          <section className="dm-content" aria-label={t`Message history`}>
            {dragging && (
              <div className="dm-drop">
                <Trans>Drop files to upload</Trans>
              </div>
            )}
            {empty ? (
              <EmptyConversation recipient={peer} peerId={peerId} presence={presence} />
            ) : (
              <VirtualMessageList
                conversationId={peerId}
                items={items}
                isLoadingOlder={loading.isLoadingOlder}
                isLoadingNewer={loading.isLoadingNewer}
                hasMore={loading.hasMore}
                hasNewer={loading.hasNewer}
                onLoadOlder={loadOlder}
                onLoadNewer={loadNewer}
                onAtBottomChange={setAtBottom}
                highlightedMessageId={highlight}
                scrollToBottomRef={scrollToBottom}
              />
            )}
            {loading.hasNewer && !loading.isLoadingNewer ? (
              <button
                type="button"
                className="dm-present"
                onClick={() => {
                  dismissGap(peerId);
                  void forceRefreshMessages(peerId, true);
                  setTimeout(() => scrollToBottom.current?.(), 100);
                }}
              >
                {missed > 0 && `${missed} ${missed === 1 ? t`new message` : t`new messages`} — `}
                <Trans>Jump to Present</Trans>
              </button>
            ) : (
              <ScrollToBottomButton visible={!atBottom && !empty} onClick={() => scrollToBottom.current?.()} />
            )}
          </section>
          {showBar && <DmRelationshipBar peerId={peerId} status={status} name={peer.name} />}
          <Composer
            currentChannel={{ id: peerId, name: peer.name || t`Direct Message`, serverId: null }}
            recipientId={peerId}
            onSendMessage={onSend}
            onEditMessage={onEdit}
            replyingToMessage={ops.replyingToMessage as ComposerMessage | null}
            setReplyingToMessage={(message) => setReplyingToMessage(message as Message | null)}
            editingMessage={ops.editingMessage as ComposerMessage | null}
            setEditingMessage={(message) => setEditingMessage(message as Message | null)}
            droppedFiles={droppedFiles}
            setDroppedFiles={setDroppedFiles}
          />
        </div>
        {searchOpen ? (
          <MessageSearchPanel
            isOpen
            onClose={() => setSearchOpen(false)}
            channelId={peerId}
            serverId={null}
            channelName={peer.name}
            onResultClick={(result) => void onSearchResult(result)}
          />
        ) : (
          panelShown &&
          (narrow ? (
            <div className="dm-sheet-backdrop" onClick={() => setPanelShown(false)}>
              <aside className="dm-sheet" role="dialog" aria-label={t`User profile`} onClick={(event) => event.stopPropagation()}>
                <DmProfilePanel peerId={peerId} recipient={peer} presence={presence} status={status} onStatus={refreshStatus} />
              </aside>
            </div>
          ) : (
            <>
              <div className="dm-resize" role="separator" aria-orientation="vertical" onPointerDown={panel.onPointerDown} onDoubleClick={panel.onDoubleClick} />
              <aside className="dm-sidebar" aria-label={t`User profile`} style={{ width: panel.width }}>
                <DmProfilePanel peerId={peerId} recipient={peer} presence={presence} status={status} onStatus={refreshStatus} />
              </aside>
            </>
          ))
        )}
      </div>
    </MessageListProvider>
  );
}
