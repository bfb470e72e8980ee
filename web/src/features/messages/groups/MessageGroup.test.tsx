import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { toastState } from '../../../components/Toast';
import { activateEnglish, i18n } from '../../../i18n/catalogs';
import type { Server, User } from '../../../lib/records/types';
import { authState } from '../../auth';
import { serverStoreState } from '../../servers';
import { SUPPRESSED_EMBEDS_KEY, SUPPRESSED_EMBEDS_MAX, toggleSuppressedEmbeds, suppressedEmbedsState } from '../actions/suppressedEmbeds';
import { reactionBarTop } from '../actions/MessageActionSheet';
import { exitSelectionMode, messageSelectionState } from '../actions/selection';
import { messagePorts } from '../ports';
import { fakeServer, ME, PEER, readyWindow, resetStore, settle, silentMessagePorts, tearDownStore, type FakeServer } from '../storeTestKit';
import type { Message } from '../types';
import { MessageListProvider, type MessageListValues } from './context';
import { groupMessages, type MessageGroupData } from './grouping';
import { MessageGroup } from './MessageGroup';

beforeAll(activateEnglish);

const SERVER = { id: 's1', name: 'Guild', ownerId: PEER, type: 'private', custom_roles: JSON.stringify([
  { id: 'r-mod', name: 'Moderator', color: '#3366ff', position: 2, hoist: true },
  { id: 'r-bad', name: 'Sneaky', color: 'red; background: url(x)', position: 3, hoist: true },
]), member_roles: { [PEER]: ['r-mod', 'r-bad'] } } as unknown as Server;

const T = (minute: number) => new Date(2026, 2, 1, 10, minute).toISOString();
const m = (id: string, senderId: string, minute: number, partial: Partial<Message> = {}): Message => ({
  id,
  channelId: 'c1',
  serverId: 's1',
  senderId,
  senderName: senderId === ME ? 'Me' : 'Peer',
  content: `text of ${id}`,
  createdAt: T(minute),
  ...partial,
});

let server: FakeServer;
let values: MessageListValues;
const ports = {
  togglePin: vi.fn(),
  save: vi.fn(),
  unsave: vi.fn(),
  openForward: vi.fn(),
  openReport: vi.fn(),
};

function host(partial: Partial<MessageListValues> = {}): MessageListValues {
  return {
    user: { $id: ME, name: 'Me', username: 'me', avatarUrl: '' },
    formatTimestamp: (message) => message.createdAt.slice(11, 16),
    showUserProfileCard: vi.fn(),
    scrollToMessage: vi.fn(),
    handleReplyClick: vi.fn(),
    handleEditClick: vi.fn(),
    handleDeleteMessage: vi.fn(),
    handleReaction: vi.fn(),
    currentServer: SERVER,
    canManageMessages: false,
    canReact: true,
    isPreview: false,
    channelId: 'c1',
    isDM: false,
    serverId: 's1',
    ...partial,
  };
}

function groupsOf(messages: Message[]): MessageGroupData[] {
  return groupMessages(messages).flatMap((item) => (item.type === 'messages' ? [item.group] : []));
}

function show(messages: Message[], partial: Partial<MessageListValues> = {}) {
  readyWindow('c1', messages);
  values = host(partial);
  return render(
    <I18nProvider i18n={i18n}>
      <MessageListProvider value={values}>
        {groupsOf(messages).map((group) => (
          <MessageGroup key={group.key} group={group} />
        ))}
      </MessageListProvider>
    </I18nProvider>,
  );
}

const row = (id: string) => document.querySelector<HTMLElement>(`[data-message-id="${id}"]`)!;
const openMenu = (id: string) => fireEvent.contextMenu(row(id), { clientX: 100, clientY: 100 });
const menuItems = () => within(screen.getByRole('menu', { name: 'Message actions' })).getAllByRole('menuitem').map((item) => item.textContent);

beforeEach(() => {
  resetStore();
  messagePorts.set(
    silentMessagePorts({
      pins: { togglePin: ports.togglePin },
      saved: { isSaved: (id) => id === 'saved', save: ports.save, unsave: ports.unsave },
      forwarding: { openForward: ports.openForward },
      reports: { openReport: ports.openReport },
    }),
  );
  server = fakeServer();
  vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: vi.fn(async () => undefined) } });
});
afterEach(() => {
  cleanup();
  exitSelectionMode();
  toastState.toasts.splice(0);
  localStorage.clear();
  suppressedEmbedsState.ids = null;
  tearDownStore();
  vi.clearAllMocks();
});

describe('group header and rows', () => {
  it('shows the sender in the highest valid role colour with its badges, and later times on hover', () => {
    show([m('a', PEER, 0), m('b', PEER, 2)]);
    const name = screen.getByRole('button', { name: 'Peer' });
    // The invalid colour of the higher role never reaches CSS: the name takes the primary colour.
    expect(name.getAttribute('style')).toBeNull();
    expect(screen.getByText('Owner')).toBeTruthy();
    expect(screen.getByText('Moderator').getAttribute('style')).toContain('rgb(51, 102, 255)');
    expect(screen.queryByText('Sneaky')).toBeNull();
    expect(screen.getAllByText(/^text of /).map((node) => node.textContent)).toEqual(['text of a', 'text of b']);
    expect(row('b').querySelector('.message-hover-time')?.textContent).toBe(T(2).slice(11, 16));
  });

  it('system rows build their sentence; call rows read by direction', () => {
    show([
      m('j', PEER, 0, { messageType: 'system', content: '', systemMessageData: { type: 'user_join', userName: 'Cyd' } }),
      m('n', PEER, 1, { messageType: 4, content: '', systemMessageData: { userName: 'Cyd', oldName: 'old', newName: 'new' } }),
      m('c1', PEER, 2, { messageType: 'call', content: '', callData: JSON.stringify({ status: 'missed' }) }),
      m('c2', PEER, 3, { messageType: 3, content: '', callData: { status: 'missed', initiatorId: ME } }),
      m('c3', PEER, 4, { messageType: 'call', content: '', callData: { status: 'ended', duration: 125 } }),
    ]);
    expect(row('j').textContent).toContain('Cyd joined the server.');
    expect(row('n').textContent).toMatch(/Cyd changed the channel name: old → new/);
    expect(row('c1').textContent).toContain('Missed call from Peer');
    expect(row('c2').textContent).toContain('You called Peer (no answer)');
    expect(row('c3').textContent).toContain('Call from Peer that lasted 2 minutes');
  });

  it('a failed send shows its reason, Retry and Remove; a sending copy says so', () => {
    show([
      m('temp_1', ME, 0, { _optimistic: true, _status: 'failed', _errorType: 'automod_blocked', _tempId: 'temp_1' }),
      m('temp_2', ME, 1, { _optimistic: true, _status: 'sending', _tempId: 'temp_2' }),
    ]);
    expect(within(row('temp_1')).getByText('Failed to send')).toBeTruthy();
    expect(within(row('temp_1')).getByRole('button', { name: 'Retry' })).toBeTruthy();
    expect(within(row('temp_1')).getByRole('button', { name: 'Remove' })).toBeTruthy();
    expect(within(row('temp_1')).getByRole('alert').textContent).toBe('Message blocked by auto-moderation.');
    expect(within(row('temp_2')).getByRole('status').textContent).toBe('Sending...');
  });

  it('a reply preview summarises the answered message; its avatar may come from the user cache', () => {
    authState.userCache = { [PEER]: { avatarUrl: 'https://cdn.example.test/peer.png' } as User };
    show([
      m('r', ME, 0, {
        replyToId: 'orig',
        replySnapshot: { senderId: PEER, senderName: 'Peer', content: `hi <@${ME}> ${'x'.repeat(90)}` },
        mentions: [],
      }),
    ]);
    const preview = row('r').querySelector('.message-reply')!;
    expect(preview.querySelector('img')?.getAttribute('src')).toBe('https://cdn.example.test/peer.png');
    expect(within(preview as HTMLElement).getByRole('button', { name: 'Peer' })).toBeTruthy();
    const summary = within(preview as HTMLElement).getByRole('button', { name: /^hi / });
    expect(summary.textContent).toHaveLength(81);
    fireEvent.click(summary);
    expect(values.scrollToMessage).toHaveBeenCalledWith('orig');
  });

  it('a reply whose snapshot is unreadable shows "Loading..." and fetches the answered message once', async () => {
    show([m('r', PEER, 0, { replyToId: 'gone', replySnapshot: '{not json' })]);
    expect(screen.getByText('Loading...')).toBeTruthy();
    await act(settle);
    expect(server.requests.filter((request) => request.path === '/api/messages/c1/gone')).toHaveLength(1);
  });
});

describe('context menu', () => {
  it('lists only what applies, in order, for another member and for the own message', () => {
    show([m('a', PEER, 0), m('b', ME, 1)]);
    openMenu('a');
    expect(menuItems()).toEqual(['Reply', 'Copy Message', 'Save Message', 'Copy Message Link', 'Mark as Unread', 'Forward Message', 'Report Message']);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    openMenu('b');
    expect(menuItems()).toEqual(['Reply', 'Copy Message', 'Edit Message', 'Save Message', 'Copy Message Link', 'Mark as Unread', 'Forward Message', 'Delete Message']);
  });

  it('with the manage right adds pinning, selection and deletion; embeds and saved change labels', () => {
    show([m('saved', PEER, 0, { embeds: [{ title: 'x' }] })], { canManageMessages: true, pinnedMessageIds: new Set(['saved']) });
    openMenu('saved');
    expect(menuItems()).toEqual([
      'Reply', 'Copy Message', 'Unpin Message', 'Unsave Message', 'Copy Message Link', 'Mark as Unread',
      'Suppress Embeds', 'Forward Message', 'Report Message', 'Select Messages', 'Delete Message',
    ]);
  });

  it('each item runs its action and closes the menu', async () => {
    show([m('a', PEER, 0), m('b', PEER, 1)], { canManageMessages: true });
    const choose = async (id: string, label: string) => {
      openMenu(id);
      await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: label })));
      expect(screen.queryByRole('menu')).toBeNull();
    };
    await choose('a', 'Reply');
    expect(values.handleReplyClick).toHaveBeenCalledWith(expect.objectContaining({ id: 'a' }));
    await choose('a', 'Copy Message');
    expect(navigator.clipboard.writeText).toHaveBeenLastCalledWith('text of a');
    await choose('b', 'Copy Message Link');
    expect(navigator.clipboard.writeText).toHaveBeenLastCalledWith(`${window.location.origin}/servers/s1/channels/c1?msg=b`);
    expect(toastState.toasts.map((toast) => toast.text)).toEqual(['Copied to clipboard', 'Link copied']);
    await choose('a', 'Pin Message');
    expect(ports.togglePin).toHaveBeenCalledWith(expect.objectContaining({ id: 'a' }), false);
    await choose('a', 'Save Message');
    expect(ports.save).toHaveBeenCalledWith({ id: 'a', channelId: 'c1', serverId: 's1', content: 'text of a', authorId: PEER, authorName: 'Peer', authorAvatar: null });
    await choose('a', 'Forward Message');
    expect(ports.openForward).toHaveBeenCalledWith(expect.objectContaining({ id: 'a' }));
    await choose('a', 'Report Message');
    expect(ports.openReport).toHaveBeenCalledWith(expect.objectContaining({ id: 'a' }));
    await choose('b', 'Delete Message');
    expect(values.handleDeleteMessage).toHaveBeenCalledWith('b');
    await choose('a', 'Select Messages');
    expect(messageSelectionState).toMatchObject({ active: true, channelId: 'c1' });
  });

  it.each([
    ['a later message: the one before it', 'b', { messageId: 'a', beforeMessage: false }],
    ['the first message: itself, before it', 'a', { messageId: 'a', beforeMessage: true }],
  ])('Mark as Unread from %s', async (_name, id, point) => {
    show([m('a', PEER, 0), m('b', PEER, 1)]);
    openMenu(id);
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: 'Mark as Unread' })));
    await act(settle);
    expect(serverStoreState.manualUnreadChannels.has('c1')).toBe(true);
    const ack = server.requests.find((request) => request.path === '/api/unread/ack');
    expect(ack?.body).toEqual({ channelId: 'c1', serverId: 's1', isDm: false, manual: true, ...point });
  });

  it('opens from the keyboard on the focused message; arrows wrap; Enter runs the item', async () => {
    show([m('a', PEER, 0)]);
    row('a').focus();
    fireEvent.keyDown(row('a'), { key: 'F10', shiftKey: true });
    const menu = screen.getByRole('menu', { name: 'Message actions' });
    expect(document.activeElement?.textContent).toBe('Reply');
    fireEvent.keyDown(menu, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toBe('Report Message');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    // The row drawing again (a store it reads changed) leaves the focus where it is.
    await act(async () => toggleSuppressedEmbeds('elsewhere'));
    expect(document.activeElement?.textContent).toBe('Copy Message');
    await act(async () => fireEvent.click(document.activeElement!));
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith('text of a');
    expect(document.activeElement).toBe(row('a'));
  });

  it('is placed 8 px inside the window', () => {
    vi.stubGlobal('innerWidth', 1000);
    show([m('a', PEER, 0)]);
    fireEvent.contextMenu(row('a'), { clientX: 990, clientY: 10 });
    expect(screen.getByRole('menu').style.left).toBe('784px');
  });

  it('a copy link inside a direct conversation names /dm/', async () => {
    show([m('a', PEER, 0)], { isDM: true, channelId: PEER, serverId: null });
    openMenu('a');
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: 'Copy Message Link' })));
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith(`${window.location.origin}/dm/${PEER}?msg=a`);
    expect(menuItemsGone()).toBe(true);
  });
});

const menuItemsGone = () => screen.queryByRole('menu') === null;

describe('toolbar, preview and selection', () => {
  it('toolbar: reply, reaction (or why not), edit and delete for the own message', () => {
    show([m('b', ME, 0)], { canReact: false });
    const tools = within(row('b')).getByRole('toolbar');
    fireEvent.click(within(tools).getByRole('button', { name: 'Reply' }));
    expect(values.handleReplyClick).toHaveBeenCalled();
    const react = within(tools).getByRole('button', { name: 'Add Reaction' });
    expect((react as HTMLButtonElement).disabled).toBe(true);
    expect(document.getElementById(react.getAttribute('aria-describedby')!)?.textContent).toBe("You don't have permission to add reactions");
    fireEvent.click(within(tools).getByRole('button', { name: 'Edit' }));
    expect(values.handleEditClick).toHaveBeenCalled();
    fireEvent.click(within(tools).getByRole('button', { name: 'Delete' }));
    expect(values.handleDeleteMessage).toHaveBeenCalledWith('b');
  });

  it('preview mode shows no toolbar and no menu', () => {
    show([m('a', PEER, 0)], { isPreview: true });
    expect(within(row('a')).queryByRole('toolbar')).toBeNull();
    openMenu('a');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('in selection mode a click toggles; Shift selects within the group only; toolbars hide', async () => {
    show([m('a', PEER, 0), m('b', PEER, 1), m('c', PEER, 2), m('x', ME, 3)], { canManageMessages: true });
    // The store tells its views in a microtask, as between two clicks of a person.
    const click = (id: string, shiftKey = false) => act(async () => void fireEvent.click(row(id), { shiftKey }));
    openMenu('a');
    await act(async () => void fireEvent.click(screen.getByRole('menuitem', { name: 'Select Messages' })));
    expect(within(row('a')).queryByRole('toolbar')).toBeNull();
    await click('a');
    await click('c', true);
    expect([...messageSelectionState.selectedIds]).toEqual(['a', 'b', 'c']);
    await click('x', true);
    expect([...messageSelectionState.selectedIds]).toEqual(['a', 'b', 'c']);
    await click('b');
    expect([...messageSelectionState.selectedIds]).toEqual(['a', 'c']);
    expect((within(row('a')).getByRole('checkbox', { name: 'Select message' }) as HTMLInputElement).checked).toBe(true);
  });
});

describe('touch', () => {
  it.each([
    ['60 px above the message', 300, 600, 240],
    ['at least 10 px from the top', 40, 600, 10],
    ['just above the sheet when the message is under it', 700, 500, 438],
  ])('the quick reactions sit %s', (_name, messageTop, sheetTop, expected) => {
    expect(reactionBarTop(messageTop, sheetTop)).toBe(expected);
  });

  it('a 500 ms press opens the sheet with a history entry; back closes it', () => {
    vi.useFakeTimers();
    const vibrate = vi.fn();
    vi.stubGlobal('navigator', { ...navigator, vibrate });
    const pushState = vi.spyOn(window.history, 'pushState');
    show([m('a', PEER, 0)], { canManageMessages: true });
    fireEvent.pointerDown(row('a'), { pointerType: 'touch', clientX: 5, clientY: 5 });
    act(() => vi.advanceTimersByTime(499));
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(vibrate).toHaveBeenCalledWith(50);
    expect(pushState).toHaveBeenCalled();
    const sheet = screen.getByRole('dialog', { name: 'Message actions' });
    expect(within(sheet).getAllByRole('button').map((button) => button.textContent)).toEqual(['Reply', 'Copy', 'Pin', 'Save', 'Delete', 'Report']);
    expect(document.body.style.overflow).toBe('hidden');
    fireEvent.click(within(screen.getByRole('group', { name: 'Quick reactions' })).getByRole('button', { name: '👍' }));
    expect(values.handleReaction).toHaveBeenCalledWith('a', '👍', false);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.pointerDown(row('a'), { pointerType: 'touch', clientX: 5, clientY: 5 });
    act(() => vi.advanceTimersByTime(500));
    act(() => void window.dispatchEvent(new PopStateEvent('popstate')));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.body.style.overflow).toBe('');
    vi.useRealTimers();
  });

  it('moving the finger cancels the press', () => {
    vi.useFakeTimers();
    show([m('a', PEER, 0)]);
    fireEvent.pointerDown(row('a'), { pointerType: 'touch', clientX: 5, clientY: 5 });
    fireEvent.pointerMove(row('a'), { pointerType: 'touch', clientX: 40, clientY: 5 });
    act(() => vi.advanceTimersByTime(600));
    expect(screen.queryByRole('dialog')).toBeNull();
    vi.useRealTimers();
  });
});

it('the hidden-embeds list keeps only the newest entries', () => {
  for (let i = 0; i <= SUPPRESSED_EMBEDS_MAX; i += 1) toggleSuppressedEmbeds(`e${i}`);
  const stored = JSON.parse(localStorage.getItem(SUPPRESSED_EMBEDS_KEY)!) as string[];
  expect(stored).toHaveLength(SUPPRESSED_EMBEDS_MAX);
  expect(stored[0]).toBe('e1');
  toggleSuppressedEmbeds('e1');
  expect(JSON.parse(localStorage.getItem(SUPPRESSED_EMBEDS_KEY)!)).not.toContain('e1');
});
