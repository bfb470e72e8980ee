// The initial client state comes from the gateway's SESSION_READY alone; single servers come from
// SERVER_READY and from the answers of joins and creations.
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { normaliseHydratedChannel, normaliseServer } from '../../lib/records/normalise';
import type { Channel, ChannelCategory, OwnMemberData, Server } from '../../lib/records/types';
import { setPermissionSeeds } from '../permissions';
import { ports } from './ports';
import { ownDeletedServers, serverStoreState as state, setServerChannels } from './state';
import { ref } from 'valtio';
import type { z } from 'zod';
import { own, type Raw } from '../../lib/guards';
import type { serverEntrySchema } from '../../lib/records/eventSchemas';
import type { EventPayload } from '../../realtime/processors';

const logger = createLogger('serverHydration');

const SERVER_FIELDS = [
  'id',
  'name',
  'description',
  'ownerId',
  'type',
  'inviteCode',
  'inviteCodeExpires',
  'defaultChannelId',
  'createdAt',
  'updatedAt',
  'screeningEnabled',
  'screeningRules',
  'screeningTerms',
  'screeningRequireApproval',
  'verificationLevel',
  'explicitContentFilter',
  'custom_roles',
  'member_roles',
  'memberCount',
  'icon',
  'banner',
  'category',
  'tags',
] as const;

type ReadyPayload = EventPayload<'SESSION_READY'>;
/** One server's entry of SESSION_READY, SERVER_READY or a join's answer, as its schema read it. */
export type ServerEntry = z.output<typeof serverEntrySchema>;

/** The server record of an entry; the map key stands in for a missing id. */
export function serverFromEntry(serverId: string, entry: ServerEntry): Server {
  const raw: Raw = entry.server ?? {};
  const picked: Raw = { id: serverId };
  for (const field of SERVER_FIELDS) if (raw[field] !== undefined) picked[field] = raw[field];
  // An empty icon is no icon.
  if (picked.icon === '') picked.icon = null;
  return normaliseServer(picked);
}

function channelsFromEntry(serverId: string, entry: ServerEntry): Channel[] {
  return (entry.channels ?? []).map((raw) => normaliseHydratedChannel(raw, serverId));
}

function categoriesFromEntry(entry: ServerEntry): ChannelCategory[] {
  return (entry.categories ?? []) as ChannelCategory[];
}

function positiveCounts(counts: Record<string, number> | undefined): [string, number][] {
  return Object.entries(counts ?? {}).filter(([, count]) => count > 0);
}

/** The own member data SESSION_READY keeps: only with a nickname, an avatar or a tag. */
function ownMemberFromReady(value: ServerEntry['my_member']): OwnMemberData | null {
  if (!value) return null;
  const data: OwnMemberData = {
    nickname: value.nickname ?? '',
    serverTag: value.serverTag ?? '',
    serverTagColor: value.serverTagColor ?? '',
    serverTagEmoji: value.serverTagEmoji ?? '',
  };
  if (value.serverTagId) data.serverTagId = value.serverTagId;
  if (value.avatarUrl !== undefined) data.avatarUrl = value.avatarUrl;
  const keep = data.nickname !== '' || !!data.avatarUrl || data.serverTag !== '';
  return keep ? data : null;
}

function tagDefinitionsOf(entry: ServerEntry): unknown[] | null {
  return entry.tag_definitions && entry.tag_definitions.length > 0 ? entry.tag_definitions : null;
}

export function bulkScreeningCheck(serverIds: string[]): void {
  if (serverIds.length === 0) return;
  ports()
    .screening.bulkCheckScreening(serverIds)
    .catch((error: unknown) => logger.debug('Screening check failed:', error));
}

/** The server store's slice of SESSION_READY, which hands the later stores their parts. Never throws. */
export function handleSessionReady(payload: ReadyPayload): void {
  try {
    const servers: Server[] = [];
    const serverChannels: Record<string, Channel[]> = {};
    const serverCategories: Record<string, ChannelCategory[]> = {};
    const seeds: Record<string, unknown> = {};
    const notificationDefaults: Record<string, unknown> = {};
    const customizations: Record<string, unknown> = {};
    const tagDefinitions: [string, unknown[]][] = [];
    const unreadCounts: Record<string, number> = {};
    const serverUnreadTotals: Record<string, number> = {};
    const myMemberData: Record<string, OwnMemberData> = {};
    const loaded = new Set<string>();

    for (const [serverId, value] of Object.entries(payload.servers)) {
      // A server this user deleted stays deleted, even when the snapshot predates the deletion.
      if (ownDeletedServers.has(serverId)) continue;
      servers.push(serverFromEntry(serverId, value));
      serverChannels[serverId] = channelsFromEntry(serverId, value);
      serverCategories[serverId] = categoriesFromEntry(value);
      if (value.permission_seed !== undefined) seeds[serverId] = value.permission_seed;
      if (value.notification_defaults !== undefined) {
        notificationDefaults[serverId] = value.notification_defaults;
      }
      if (value.server_customization !== undefined) {
        customizations[serverId] = value.server_customization;
      }
      const definitions = tagDefinitionsOf(value);
      if (definitions) tagDefinitions.push([serverId, definitions]);
      let total = 0;
      for (const [channelId, count] of positiveCounts(value.unread_counts)) {
        unreadCounts[channelId] = count;
        total += count;
      }
      serverUnreadTotals[serverId] = total;
      const member = ownMemberFromReady(value.my_member);
      if (member) myMemberData[serverId] = member;
      loaded.add(serverId);
    }

    // Every map here is replaced whole on change, so none of them needs a proxy per entry.
    Object.assign(state, {
      servers: ref(servers),
      serverChannels: ref(serverChannels),
      serverCategories: ref(serverCategories),
      unreadCounts: ref(unreadCounts),
      serverUnreadTotals: ref(serverUnreadTotals),
      dmUnreadCounts: ref(payload.dm_unread_counts ?? {}),
      myMemberData: ref(myMemberData),
      _loadedServers: loaded,
      isLoading: false,
      error: null,
      _bulkDataLastLoadedAt: clock.now(),
    });
    const current = state.currentServer;
    if (current) state.channels = own(serverChannels, current.id) ?? [];

    if (payload.read_states) {
      const readIds: Record<string, string> = {};
      const mentions: Record<string, number> = {};
      for (const [channelId, readState] of Object.entries(payload.read_states)) {
        if (readState.lastReadMessageId) readIds[channelId] = readState.lastReadMessageId;
        const mentionCount = readState.mentionCount ?? 0;
        if (mentionCount > 0) mentions[channelId] = mentionCount;
      }
      state.localReadMessageIds = ref(readIds);
      state.mentionCounts = ref(mentions);
    }

    setPermissionSeeds(seeds);

    const targets = ports();
    if (payload.user_notification_prefs !== undefined) {
      targets.notificationPrefs.setUserPrefsFromBulk(payload.user_notification_prefs);
    }
    if (Object.keys(notificationDefaults).length > 0) {
      targets.notificationPrefs.setAdminDefaultsFromBulk(notificationDefaults);
    }
    if (payload.user_notes !== undefined) targets.notes.loadNotes(payload.user_notes);
    if (payload.user_keybinds !== undefined) targets.keyBindings.hydrateKeybinds(payload.user_keybinds);
    if (Object.keys(customizations).length > 0) {
      targets.customisation.setCustomizationsFromBulk(customizations);
    }
    for (const [serverId, definitions] of tagDefinitions) {
      targets.serverTags.setTagDefinitions(serverId, definitions);
    }
    bulkScreeningCheck(servers.map((server) => server.id));
    logger.log(
      `SESSION_READY hydrated ${servers.length} servers, ${Object.keys(unreadCounts).length} unread channels`,
    );
  } catch (error) {
    logger.error('Failed to handle SESSION_READY:', error);
  }
}

/** Hydrates one server from its entry; may throw (callers decide what a failure means). */
export function hydrateServerEntry(serverId: string, entry: ServerEntry): void {
  const server = serverFromEntry(serverId, entry);
  const index = state.servers.findIndex((s) => s.id === serverId);
  state.servers =
    index === -1
      ? [...state.servers, server]
      : state.servers.map((s, i) => (i === index ? { ...s, ...server } : s));

  const channels = channelsFromEntry(serverId, entry);
  setServerChannels({ ...state.serverChannels, [serverId]: channels });
  state.serverCategories = { ...state.serverCategories, [serverId]: categoriesFromEntry(entry) };
  if (state.currentServer?.id === serverId) state.channels = channels;

  const counts = positiveCounts(entry.unread_counts);
  state.unreadCounts = { ...state.unreadCounts, ...Object.fromEntries(counts) };
  state.serverUnreadTotals = {
    ...state.serverUnreadTotals,
    [serverId]: counts.reduce((sum, [, count]) => sum + count, 0),
  };

  const member = entry.my_member;
  if (member && (member.nickname || member.serverTag || member.avatarUrl !== undefined)) {
    state.myMemberData = { ...state.myMemberData, [serverId]: member as OwnMemberData };
  }

  state._loadedServers = new Set([...state._loadedServers, serverId]);
  if (entry.permission_seed !== undefined) {
    setPermissionSeeds({ [serverId]: entry.permission_seed });
  }
  const targets = ports();
  if (entry.notification_defaults !== undefined) {
    targets.notificationPrefs.setAdminDefaultsFromBulk({ [serverId]: entry.notification_defaults });
  }
  if (entry.server_customization !== undefined) {
    targets.customisation.setCustomization(serverId, entry.server_customization);
  }
  const definitions = tagDefinitionsOf(entry);
  if (definitions) targets.serverTags.setTagDefinitions(serverId, definitions);
  logger.log(`Hydrated server ${server.name} (${serverId}) with ${channels.length} channels`);
}
