// A test page that shows one channel's window as the message views draw it (date dividers,
// groups, rows and their actions) against a local platform server; never part of the web client.
// It stands in for the channel view as the host: reply and edit targets, deletion and the
// reaction picker.
import { I18nProvider } from '@lingui/react';
import { useMemo, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { ToastArea } from '../../components/Toast';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { authState, initialize, login, useAuthStore } from '../../features/auth';
import {
  DateDivider,
  deleteMessage,
  editMessage,
  fetchInitialMessages,
  groupMessages,
  MessageGroup,
  MessageListProvider,
  ReactionPickerLayer,
  setActiveChannel,
  useMessageList,
  useMessageOperations,
  useMessageRights,
  type Message,
  type MessageListValues,
} from '../../features/messages';
import { getBuffer } from '../../features/messages/state';
import { isManualUnread, serverStoreState, useServerStore } from '../../features/servers';
import { applyStoredMode } from '../../features/theme';
import { socketService } from '../../realtime/socketService';
import '../../app/app.css';
import { bootProbe } from '../boot';
import type { TimelineReport, TimelineView } from './types';
import './timeline.css';

applyStoredMode();
const composition = bootProbe();
const calls: string[] = [];
const shown = { channelId: '', serverId: '' };
let showChannel: (place: { channelId: string; serverId: string }) => void = () => undefined;

const time = (message: Message) =>
  new Date(message.createdAt).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

function EditBox({ message, onDone }: { message: Message; onDone: () => void }) {
  const [text, setText] = useState(message.content);
  return (
    <form
      className="timeline-bar"
      onSubmit={(event) => {
        event.preventDefault();
        void editMessage(message.id, text).then(onDone);
      }}
    >
      <label>
        Editing message
        <input value={text} onChange={(event) => setText(event.target.value)} autoFocus />
      </label>
      <button type="submit">Save</button>
    </form>
  );
}

function Timeline({ channelId, serverId }: { channelId: string; serverId: string }) {
  const messages = useMessageList();
  const items = useMemo(() => groupMessages(messages), [messages]);
  const user = useAuthStore((store) => store.user);
  const server = useServerStore((store) => store.servers.find((entry) => entry.id === serverId) ?? null);
  const rights = useMessageRights(serverId, channelId, false);
  const ops = useMessageOperations(user);
  const { setReplyingToMessage, setEditingMessage, handleReaction } = ops;
  const values = useMemo<MessageListValues>(
    () => ({
      user,
      formatTimestamp: time,
      showUserProfileCard: (userId) => calls.push(`profile:${userId}`),
      scrollToMessage: (id) => calls.push(`scroll:${id}`),
      handleReplyClick: (message) => {
        calls.push(`reply:${message.id}`);
        setReplyingToMessage(message);
      },
      handleEditClick: (message) => {
        calls.push(`edit:${message.id}`);
        setEditingMessage(message);
      },
      handleDeleteMessage: (id) => {
        calls.push(`delete:${id}`);
        void deleteMessage(id);
      },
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
  return (
    <MessageListProvider value={values}>
      <main className="timeline">
        <div className="timeline-log" role="log" aria-label="Messages">
          {items.map((item) =>
            item.type === 'date' ? <DateDivider key={item.key} date={item.date} /> : <MessageGroup key={item.key} group={item.group} />,
          )}
        </div>
        {ops.replyingToMessage && (
          <div className="timeline-bar" role="status">
            Replying to {ops.replyingToMessage.senderName}
            <button type="button" onClick={() => setReplyingToMessage(null)}>
              Cancel reply
            </button>
          </div>
        )}
        {ops.editingMessage && <EditBox message={ops.editingMessage} onDone={() => setEditingMessage(null)} />}
      </main>
      {ops.activeEmojiPickerMessageId && (
        <ReactionPickerLayer
          onPick={(emoji) => handleReaction(ops.activeEmojiPickerMessageId!, emoji, false)}
          onClose={() => ops.setActiveEmojiPickerMessageId(null)}
        />
      )}
    </MessageListProvider>
  );
}

function Page() {
  const [place, setPlace] = useState<{ channelId: string; serverId: string } | null>(null);
  showChannel = setPlace;
  return (
    <I18nProvider i18n={i18n}>
      {place ? <Timeline {...place} /> : <p className="timeline-empty">No channel open</p>}
      <ToastArea top={0} />
    </I18nProvider>
  );
}

createRoot(document.getElementById('root')!).render(<Page />);

function view(): TimelineView {
  const messages = getBuffer(shown.channelId)?.messages ?? [];
  return {
    ids: messages.map((message) => message.id),
    contents: messages.map((message) => message.content),
    reactions: Object.fromEntries(
      messages.map((message) => [
        message.id,
        Object.fromEntries(Object.entries(message.reactions ?? {}).map(([emoji, users]) => [emoji, users.length])),
      ]),
    ),
    manualUnread: isManualUnread(shown.channelId),
    unreadCount: serverStoreState.unreadCounts[shown.channelId] ?? 0,
  };
}

window.timelineProbe = {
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
  hostCalls: () => [...calls],
  notBuilt: () => composition.notBuilt,
};

// Inside the shell nothing can reach into the page: with report=1 it signs in with the start
// query's account, opens its channel, waits until code, math and the spoiler are drawn and prints
// what it shows.
const start = new URLSearchParams(window.location.search);

function until(done: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    const check = () => (done() ? resolve() : void setTimeout(check, 50));
    check();
  });
}

async function report(): Promise<void> {
  await window.timelineProbe!.ready;
  await login(start.get('email') ?? '', start.get('password') ?? '');
  await until(() => window.timelineProbe!.connected());
  await window.timelineProbe!.open(start.get('channel') ?? '', start.get('server') ?? '');
  const count = (selector: string) => document.querySelectorAll(`.timeline-log ${selector}`).length;
  await until(() => count('.katex') > 0 && count('pre .token') > 0 && count('[data-math="pending"]') === 0);
  const line: TimelineReport = {
    origin: `${window.location.protocol}//${window.location.host}`,
    dividers: [...document.querySelectorAll('.message-date-divider')].map((divider) => divider.getAttribute('aria-label') ?? ''),
    groups: count('.message-group'),
    rows: count('[data-message-id]'),
    math: count('.katex'),
    highlighted: count('pre .token'),
    spoilers: count('.md-spoiler'),
  };
  console.log(`TIMELINE-PROBE ${JSON.stringify(line)}`);
}

if (start.get('report') === '1') void report();
