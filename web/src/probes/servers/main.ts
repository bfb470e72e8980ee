// A test page that runs the real session, gateway and server store against a local platform
// server; never part of the web client.
import { subscribe } from 'valtio';
import { activateEnglish } from '../../i18n/catalogs';
import { computePermissions, toPermissionSeed } from '../../lib/permissions/permissions';
import { eventSchema } from '../../lib/records/eventSchemas';
import { normaliseHydratedChannel, normaliseServer } from '../../lib/records/normalise';
import { checkRecord } from '../../lib/records/validate';
import { authState, initialize, login } from '../../features/auth';
import { serverActions, serverStoreState } from '../../features/servers';
import { eventRouter } from '../../realtime/eventRouter';
import { asStandInUser, bootProbe } from '../boot';
import { mountGatedControl } from './GatedControl';

const paths: string[] = [];
const dialogs: [string, string][] = [];
const element = (id: string) => document.getElementById(id) as HTMLElement;

bootProbe({
  navigateTo: (path) => {
    paths.push(path);
    render();
  },
  showError: (title, message) => {
    dialogs.push([title, message]);
    render();
  },
});

function render() {
  element('status').textContent = authState.isAuthenticated
    ? `signed in as ${authState.user?.username ?? ''}`
    : 'signed out';
  element('servers').replaceChildren(
    ...serverStoreState.servers.map((server) => {
      const item = document.createElement('li');
      item.textContent = server.name;
      item.dataset.id = server.id;
      return item;
    }),
  );
  element('current').textContent = serverStoreState.currentServer?.name ?? '';
  element('path').textContent = paths.at(-1) ?? '';
  element('dialog').textContent = dialogs.map(([title, text]) => `${title}: ${text}`).join('\n');
}
subscribe(authState, render);
subscribe(serverStoreState, render);
mountGatedControl(element('controls'));

// Its type, for the suites too: ./types.ts.
window.serversProbe = {
  // The stores' dialog and toast texts need an active catalog.
  ready: Promise.all([activateEnglish(), initialize()]).then(() => undefined),
  login: (email, password) => login(email, password),
  state: () => ({
    servers: serverStoreState.servers.map(({ id, name }) => ({ id, name })),
    currentServerId: serverStoreState.currentServer?.id ?? null,
    bulkLoadedAt: serverStoreState._bulkDataLastLoadedAt,
    unreadTotals: { ...serverStoreState.serverUnreadTotals },
    paths: [...paths],
    dialogs: [...dialogs],
  }),
  select(serverId) {
    const server = serverStoreState.servers.find((entry) => entry.id === serverId) ?? null;
    serverActions.setCurrentServer(server);
  },
  create: (name) => serverActions.createServer({ name }),
  join: (code) => serverActions.joinServerByInvite(code),
  leave: (serverId) => serverActions.leaveServer(serverId),
  remove: (serverId) => serverActions.deleteServer(serverId),
  benchHydration,
};

function syntheticReady(serverCount: number, channelCount: number) {
  const servers: Record<string, unknown> = {};
  for (let s = 0; s < serverCount; s++) {
    const serverId = `s${s}`;
    servers[serverId] = {
      server: { id: serverId, name: `Server ${s}`, ownerId: 'u-owner', icon: '' },
      channels: Array.from({ length: channelCount }, (_, c) => ({
        channel_id: `${serverId}-c${c}`,
        server_id: serverId,
        category_id: null,
        name: `channel-${c}`,
        type: c % 5 === 0 ? 'voice' : 'text',
        position: c,
      })),
      categories: [],
      permission_seed: {
        ownerId: 'u-owner',
        roles: [{ id: 'r1', permissions: String((1n << 8n) + (1n << 40n)) }],
        myRoleIds: ['r1'],
        channelOverwrites: {
          [`${serverId}-c0`]: [{ type: 'role', targetId: 'r1', allow: '0', deny: '256' }],
        },
      },
      unread_counts: { [`${serverId}-c1`]: 2, [`${serverId}-c2`]: 0 },
      my_member: { nickname: s % 2 ? 'Nick' : '' },
    };
  }
  return { servers, dm_unread_counts: {}, read_states: {} };
}

type PlainEntry = {
  server: Record<string, unknown>;
  channels: Record<string, unknown>[];
  categories?: unknown[];
  permission_seed?: unknown;
  unread_counts?: Record<string, number>;
  my_member?: { nickname?: string; serverTag?: string; avatarUrl?: string | null } | null;
};

/**
 * The same records from the same payload without the store: server records, normalised channel
 * maps, categories, positive unread counts and their totals, the own member data worth keeping,
 * read pointers and mention counts, and each server's permission sets from its seed.
 */
function plainFold(payload: ReturnType<typeof syntheticReady>, userId: string): number {
  const list = [];
  const channels: Record<string, unknown[]> = {};
  const categories: Record<string, unknown[]> = {};
  const unread: Record<string, number> = {};
  const totals: Record<string, number> = {};
  const members: Record<string, unknown> = {};
  const permissions: Record<string, Record<string, bigint>> = {};
  for (const [serverId, value] of Object.entries(payload.servers)) {
    const entry = value as PlainEntry;
    list.push(normaliseServer({ ...entry.server, id: serverId }));
    channels[serverId] = entry.channels.map((raw) => normaliseHydratedChannel(raw, serverId));
    categories[serverId] = entry.categories ?? [];
    let total = 0;
    for (const [channelId, count] of Object.entries(entry.unread_counts ?? {})) {
      if (count > 0) {
        unread[channelId] = count;
        total += count;
      }
    }
    totals[serverId] = total;
    const member = entry.my_member;
    if (member && (member.nickname || member.serverTag || member.avatarUrl)) members[serverId] = member;
    if (entry.permission_seed !== undefined) {
      const seed = toPermissionSeed(entry.permission_seed);
      const sets: Record<string, bigint> = { server: computePermissions(seed, userId) };
      for (const channelId of Object.keys(seed.channelOverwrites)) {
        sets[channelId] = computePermissions(seed, userId, channelId);
      }
      permissions[serverId] = sets;
    }
  }
  const readIds: Record<string, string> = {};
  const mentions: Record<string, number> = {};
  for (const [channelId, state] of Object.entries(payload.read_states as Record<string, { lastReadMessageId?: string; mentionCount?: number }>)) {
    if (state.lastReadMessageId) readIds[channelId] = state.lastReadMessageId;
    if ((state.mentionCount ?? 0) > 0) mentions[channelId] = state.mentionCount!;
  }
  return (
    list.length +
    Object.keys(channels).length +
    Object.keys(categories).length +
    Object.keys(unread).length +
    Object.keys(totals).length +
    Object.keys(members).length +
    Object.keys(permissions).length +
    Object.keys(readIds).length +
    Object.keys(mentions).length
  );
}

function benchHydration(servers: number, channels: number, rounds: number) {
  // Each measurement gets its own copy, fresh from JSON as the gateway hands it over: the check
  // changes the maps it accepts, so a reused payload would meet it already checked.
  const text = JSON.stringify(syntheticReady(servers, channels));
  const hydrateMs: number[] = [];
  const plainMs: number[] = [];
  const validateMs: number[] = [];
  const schema = eventSchema('SESSION_READY')!;
  let sink = 0;
  // Seeds are computed for a signed-in user; the bench stands in for one.
  asStandInUser('u-bench', () => {
    for (let r = 0; r <= rounds; r++) {
      const [forPlain, forCheck, forStore] = [JSON.parse(text), JSON.parse(text), JSON.parse(text)];
      let started = performance.now();
      sink += plainFold(forPlain, 'u-bench');
      const plain = performance.now() - started;
      // The check the router makes before the store sees the payload: validation's share.
      started = performance.now();
      sink += checkRecord(schema, forCheck).ok ? 1 : 0;
      const validate = performance.now() - started;
      started = performance.now();
      eventRouter.dispatch('SESSION_READY', forStore);
      const hydrate = performance.now() - started;
      sink += serverStoreState.servers.length;
      // The first round warms the code up.
      if (r > 0) {
        plainMs.push(plain);
        hydrateMs.push(hydrate);
        validateMs.push(validate);
      }
    }
  });
  if (sink < 0) throw new Error('unreachable');
  return { hydrateMs, plainMs, validateMs };
}
