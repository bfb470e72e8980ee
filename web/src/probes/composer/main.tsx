// A test page with one channel's messages and the composer under them, against a local platform
// server; never part of the web client. It is the composer's host: sends go through the send
// queue, files through the upload route, edits and replies through the message operations.
import { I18nProvider } from '@lingui/react';
import { useMemo, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { ToastArea } from '../../components/Toast';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { authState, initialize, login, useAuthStore } from '../../features/auth';
import { Composer, uploadFile, type ComposerMessage } from '../../features/composer';
import {
  DateDivider,
  deleteMessage,
  editMessage,
  fetchInitialMessages,
  groupMessages,
  MessageGroup,
  MessageListProvider,
  sendWhenQueued,
  setActiveChannel,
  useMessageList,
  useMessageOperations,
  useMessageRights,
  type Message,
  type MessageListValues,
} from '../../features/messages';
import { getBuffer } from '../../features/messages/state';
import { useServerStore } from '../../features/servers';
import { applyStoredMode } from '../../features/theme';
import { socketService } from '../../realtime/socketService';
import '../../app/app.css';
import { bootProbe } from '../boot';
import '../timeline/timeline.css';
import type { ComposerProbe, ComposerView } from './types';

applyStoredMode();
const composition = bootProbe();
const shown = { channelId: '', serverId: '' };
let showChannel: (place: { channelId: string; serverId: string }) => void = () => undefined;

const time = (message: Message) =>
  new Date(message.createdAt).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

const addressesOf = (message: Message) =>
  (message.attachments ?? []).flatMap((attachment) => (typeof attachment.url === 'string' && attachment.url ? [attachment.url] : []));

async function queued(payload: Parameters<typeof sendWhenQueued>[0], attachmentIds: string[] = []) {
  const result = await sendWhenQueued(payload, attachmentIds);
  if (!result.success) throw new Error(result.error);
}

function Conversation({ channelId, serverId }: { channelId: string; serverId: string }) {
  const messages = useMessageList();
  const items = useMemo(() => groupMessages(messages), [messages]);
  const user = useAuthStore((store) => store.user);
  const server = useServerStore((store) => store.servers.find((entry) => entry.id === serverId) ?? null);
  const channelName = useServerStore((store) => store.channels.find((entry) => entry.id === channelId)?.name ?? '');
  const rights = useMessageRights(serverId, channelId, false);
  const ops = useMessageOperations(user);
  const { setReplyingToMessage, setEditingMessage, handleReaction } = ops;
  const values = useMemo<MessageListValues>(
    () => ({
      user,
      formatTimestamp: time,
      showUserProfileCard: () => undefined,
      scrollToMessage: () => undefined,
      handleReplyClick: (message) => setReplyingToMessage(message),
      handleEditClick: (message) => setEditingMessage(message),
      handleDeleteMessage: (id) => void deleteMessage(id),
      handleReaction,
      currentServer: server,
      canManageMessages: rights.canManage,
      canReact: rights.canReact,
      isPreview: false,
      channelId,
      isDM: false,
      serverId,
    }),
    [user, server, rights.canManage, rights.canReact, channelId, serverId, handleReaction, setReplyingToMessage, setEditingMessage],
  );
  const base = { channelId, serverId };
  return (
    <MessageListProvider value={values}>
      <main className="timeline">
        <div className="timeline-log" role="log" aria-label="Messages">
          {items.map((item) =>
            item.type === 'date' ? <DateDivider key={item.key} date={item.date} /> : <MessageGroup key={item.key} group={item.group} />,
          )}
          <ul className="timeline-files" aria-label="Files">
            {messages.flatMap((message) =>
              addressesOf(message).map((url) => (
                <li key={`${message.id}-${url}`}>
                  <a href={url}>{url}</a>
                </li>
              )),
            )}
          </ul>
        </div>
        <Composer
          currentChannel={{ id: channelId, name: channelName, serverId }}
          onSendMessage={async (text, replyId, files, stickerIds, silent, externalStickers) => {
            const ids: string[] = [];
            for (const file of files ?? []) ids.push((await uploadFile(file, file.name)).url);
            await queued(
              { ...base, content: text, replyToId: replyId, stickerIds: stickerIds ?? undefined, externalStickers: externalStickers ?? undefined, suppressNotifications: silent },
              ids,
            );
          }}
          onEditMessage={async (id, text) => (await editMessage(id, text)).success}
          onFileChange={async (file, text, replyId, signal) => {
            const uploaded = await uploadFile(file, file.name, signal);
            await queued({ ...base, content: text, replyToId: replyId }, [uploaded.url]);
          }}
          replyingToMessage={ops.replyingToMessage as ComposerMessage | null}
          setReplyingToMessage={(message) => setReplyingToMessage(message as Message | null)}
          editingMessage={ops.editingMessage as ComposerMessage | null}
          setEditingMessage={(message) => setEditingMessage(message as Message | null)}
        />
      </main>
    </MessageListProvider>
  );
}

function Page() {
  const [place, setPlace] = useState<{ channelId: string; serverId: string } | null>(null);
  showChannel = setPlace;
  return (
    <I18nProvider i18n={i18n}>
      {place ? <Conversation {...place} /> : <p className="timeline-empty">No channel open</p>}
      <ToastArea top={0} />
    </I18nProvider>
  );
}

createRoot(document.getElementById('root')!).render(<Page />);

function view(): ComposerView {
  const messages = getBuffer(shown.channelId)?.messages ?? [];
  return {
    contents: messages.map((message) => message.content),
    attachments: messages.map(addressesOf),
    pending: messages.filter((message) => message._optimistic).length,
  };
}

const probe: ComposerProbe = {
  ready: Promise.all([activateEnglish(), initialize()]).then(() => undefined),
  login: (email, password) => login(email, password),
  connected: () => socketService.connected() && authState.isAuthenticated,
  async open(channelId, serverId) {
    Object.assign(shown, { channelId, serverId });
    setActiveChannel(channelId, false);
    await fetchInitialMessages(channelId, false);
    showChannel({ channelId, serverId });
  },
  view,
  notBuilt: () => composition.notBuilt,
};
window.composerProbe = probe;
