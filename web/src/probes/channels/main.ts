// A test page that runs the real session, gateway, channel, unread and member stores against a
// local platform server; never part of the web client.
import { ref, subscribe } from 'valtio';
import { activateEnglish } from '../../i18n/catalogs';
import type { MemberListItem } from '../../lib/records/types';
import { EventRouter, eventRouter, type Processor } from '../../realtime/eventRouter';
import { authState, initialize, login } from '../../features/auth';
import {
  leaveMemberList,
  markChannelAsRead,
  memberProc,
  serverProc,
  onMemberListScroll,
  serverActions,
  serverStoreState,
  showMemberList,
} from '../../features/servers';
import { presenceProc } from '../../features/presence';
import { bootProbe } from '../boot';

bootProbe();

const describe = (item: MemberListItem) =>
  item.type === 'group' ? `${item.id}:${item.count}` : item.name;

function render() {
  const status = document.getElementById('status') as HTMLElement;
  status.textContent = authState.isAuthenticated ? 'signed in' : 'signed out';
  (document.getElementById('members') as HTMLElement).replaceChildren(
    ...serverStoreState.memberListItems.map((item) => {
      const entry = document.createElement('li');
      entry.textContent = describe(item);
      return entry;
    }),
  );
}
subscribe(authState, render);
subscribe(serverStoreState, render);

// The same processors, in the order compose() registers them, behind a router that skips the
// schemas: the validation's share of the cost.
const uncheckedRouter = new EventRouter({ covers: () => true, check: (_event, value) => ({ ok: true, value }) });
uncheckedRouter.register('MEMBER_LIST_UPDATE', memberProc.MEMBER_LIST_UPDATE as Processor);
uncheckedRouter.register('PRESENCE_UPDATE', presenceProc.PRESENCE_UPDATE as Processor);
uncheckedRouter.register('PRESENCE_UPDATE', memberProc.PRESENCE_UPDATE as Processor);
uncheckedRouter.register(
  'SERVER_MEMBER_NICKNAME_UPDATE',
  serverProc.SERVER_MEMBER_NICKNAME_UPDATE as Processor,
);

function benchMemberEvents(members: number, count: number, checked = true) {
  const router = checked ? eventRouter : uncheckedRouter;
  const serverId = 'bench-server';
  const previous = serverStoreState.currentServer;
  serverStoreState.currentServer = { id: serverId, name: 'Bench' } as typeof previous;
  const names = Array.from({ length: members }, (_, i) => `Member ${String(i).padStart(5, '0')}`);
  const half = members / 2;
  serverStoreState.serverMembers = ref(
    names.map((name, i) => ({
    id: `m${i}`,
    userId: `m${i}`,
    name,
    username: name,
    isOnline: i < half,
    isOwner: false,
    isAdmin: false,
    isBot: false,
    customRoleIds: [],
    roles: [],
  })),
  );
  serverStoreState.filteredMembers = serverStoreState.serverMembers;
  // The store keeps member lists out of the proxy; the bench starts from the same form.
  serverStoreState.memberListItems = ref([
    { type: 'group', id: '__online__', name: 'Online', count: half },
    ...names.slice(0, half).map((name, i) => ({
      type: 'member' as const,
      id: `m${i}`,
      name,
      isOnline: true,
      isBot: false,
      roles: [],
    })),
    { type: 'group', id: '__offline__', name: 'Offline', count: members - half },
    ...names.slice(half).map((name, i) => ({
      type: 'member' as const,
      id: `m${half + i}`,
      name,
      isOnline: false,
      isBot: false,
      roles: [],
    })),
  ]);
  serverStoreState.memberListGroups = [
    { id: '__online__', count: half },
    { id: '__offline__', count: members - half },
  ];
  let started = performance.now();
  for (let i = 0; i < count; i++) {
    router.dispatch('MEMBER_LIST_UPDATE', {
      serverId,
      type: 'update',
      member: { id: `m${(i * 7) % members}`, statusText: `status ${i}` },
    });
  }
  const updateMs = (performance.now() - started) / count;
  started = performance.now();
  for (let i = 0; i < count; i++) {
    const index = (i * 13) % members;
    router.dispatch('PRESENCE_UPDATE', {
      userId: `m${index}`,
      isOnline: i % 2 === 0,
      serverId,
    });
  }
  const presenceMs = (performance.now() - started) / count;
  const nicknames = Math.max(1, count / 10);
  started = performance.now();
  for (let i = 0; i < nicknames; i++) {
    router.dispatch('SERVER_MEMBER_NICKNAME_UPDATE', {
      serverId,
      userId: `m${(i * 17) % members}`,
      nickname: `nick ${i}`,
    });
  }
  const nicknameMs = (performance.now() - started) / nicknames;
  serverStoreState.currentServer = previous;
  serverStoreState.memberListItems = [];
  serverStoreState.serverMembers = [];
  return { updateMs, presenceMs, nicknameMs, ...plainBaseline(names, count) };
}

/** The same changes on plain arrays with no store, router or copies: the baseline. */
function plainBaseline(names: string[], count: number) {
  const members = names.map((name, i) => ({ id: `m${i}`, name, isOnline: i < names.length / 2 }));
  const items: { id: string; name: string; isOnline?: boolean; group?: boolean }[] = [
    { id: '__online__', name: '', group: true },
    ...members.filter((m) => m.isOnline),
    { id: '__offline__', name: '', group: true },
    ...members.filter((m) => !m.isOnline),
  ];
  let started = performance.now();
  for (let i = 0; i < count; i++) {
    const id = `m${(i * 7) % names.length}`;
    const member = members.find((m) => m.id === id);
    if (member) Object.assign(member, { statusText: `status ${i}` });
    const item = items.find((m) => m.id === id);
    if (item) Object.assign(item, { statusText: `status ${i}` });
  }
  const plainUpdateMs = (performance.now() - started) / count;
  // Presence is kept per user and the list is ordered by lower-cased name, as in the store.
  const presence = new Map<string, { userId: string; isOnline: boolean }>();
  started = performance.now();
  for (let i = 0; i < count; i++) {
    const id = `m${((i * 13) % names.length)}`;
    const isOnline = i % 2 === 0;
    presence.set(id, { ...presence.get(id), userId: id, isOnline });
    const at = items.findIndex((m) => m.id === id);
    const entry = items[at];
    if (!entry || entry.isOnline === isOnline) continue;
    items.splice(at, 1);
    entry.isOnline = isOnline;
    let to = items.findIndex((m) => m.id === (isOnline ? '__online__' : '__offline__')) + 1;
    const name = entry.name.toLowerCase();
    while (to < items.length && !items[to]?.group && (items[to]?.name ?? '').toLowerCase() <= name) to++;
    items.splice(to, 0, entry);
  }
  const plainPresenceMs = (performance.now() - started) / count;
  return { plainUpdateMs, plainPresenceMs };
}

// Its type, for the suites too: ./types.ts.
window.channelsProbe = {
  // The stores' dialog and toast texts need an active catalog.
  ready: Promise.all([activateEnglish(), initialize()]).then(() => undefined),
  login: (email, password) => login(email, password),
  state: () => ({
    signedIn: authState.isAuthenticated,
    bulkLoadedAt: serverStoreState._bulkDataLastLoadedAt,
    unreadCounts: { ...serverStoreState.unreadCounts },
    serverUnreadTotals: { ...serverStoreState.serverUnreadTotals },
    members: serverStoreState.memberListItems.map(describe),
    totalItems: serverStoreState.memberListTotalItems,
  }),
  selectServer(serverId) {
    const server = serverStoreState.servers.find((entry) => entry.id === serverId) ?? null;
    serverActions.setCurrentServer(server);
  },
  markRead: (channelId) => markChannelAsRead(channelId),
  showMembers: (serverId) => showMemberList(serverId),
  scrollMembers: (index) => onMemberListScroll(index),
  leaveMembers: () => leaveMemberList(),
  benchMemberEvents,
};
