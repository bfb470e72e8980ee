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
import { isRecord, text, type Raw } from '../../lib/guards';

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

/** The server record of an entry; the map key stands in for a missing id. */
export function serverFromEntry(serverId: string, entry: Raw): Server {
  const raw = isRecord(entry.server) ? entry.server : {};
  const picked: Raw = { id: serverId };
  for (const field of SERVER_FIELDS) if (raw[field] !== undefined) picked[field] = raw[field];
  // An empty icon is no icon.
  if (picked.icon === '') picked.icon = null;
  return normaliseServer(picked);
}

function channelsFromEntry(serverId: string, entry: Raw): Channel[] {
  const list = Array.isArray(entry.channels) ? entry.channels : [];
  return list.filter(isRecord).map((raw) => normaliseHydratedChannel(raw, serverId));
}

function categoriesFromEntry(entry: Raw): ChannelCategory[] {
  return Array.isArray(entry.categories) ? (entry.categories as ChannelCategory[]) : [];
}

function positiveCounts(value: unknown): [string, number][] {
  if (!isRecord(value)) return [];
  return Object.entries(value).filter(
    (pair): pair is [string, number] => typeof pair[1] === 'number' && pair[1] > 0,
  );
}

/** The own member data SESSION_READY keeps: only with a nickname, an avatar or a tag. */
function ownMemberFromReady(value: unknown): OwnMemberData | null {
  if (!isRecord(value)) return null;
  const data: OwnMemberData = {
    nickname: text(value.nickname),
    serverTag: text(value.serverTag),
    serverTagColor: text(value.serverTagColor),
    serverTagEmoji: text(value.serverTagEmoji),
  };
  if (text(value.serverTagId) !== '') data.serverTagId = text(value.serverTagId);
  if ('avatarUrl' in value) data.avatarUrl = (value.avatarUrl as string | null) ?? null;
  const keep = data.nickname !== '' || !!data.avatarUrl || data.serverTag !== '';
  return keep ? data : null;
}

function tagDefinitionsOf(entry: Raw): unknown[] | null {
  return Array.isArray(entry.tag_definitions) && entry.tag_definitions.length > 0
    ? entry.tag_definitions
    : null;
}

export function bulkScreeningCheck(serverIds: string[]): void {
  if (serverIds.length === 0) return;
  ports()
    .screening.bulkCheckScreening(serverIds)
    .catch((error: unknown) => logger.debug('Screening check failed:', error));
}

/** The server store's slice of SESSION_READY, which hands the later stores their parts. Never throws. */
export function handleSessionReady(payload: unknown): void {
  try {
    if (!isRecord(payload) || !isRecord(payload.servers)) {
      logger.warn('SESSION_READY received with no servers data');
      return;
    }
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
      if (!isRecord(value) || ownDeletedServers.has(serverId)) continue;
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

    Object.assign(state, {
      servers,
      serverChannels: ref(serverChannels) as Record<string, Channel[]>,
      serverCategories,
      unreadCounts,
      serverUnreadTotals,
      dmUnreadCounts: isRecord(payload.dm_unread_counts)
        ? (payload.dm_unread_counts as Record<string, number>)
        : {},
      myMemberData,
      _loadedServers: loaded,
      isLoading: false,
      error: null,
      _bulkDataLastLoadedAt: clock.now(),
    });
    const current = state.currentServer;
    if (current) state.channels = serverChannels[current.id] ?? [];

    if (isRecord(payload.read_states)) {
      const readIds: Record<string, string> = {};
      const mentions: Record<string, number> = {};
      for (const [channelId, readState] of Object.entries(payload.read_states)) {
        if (!isRecord(readState)) continue;
        if (text(readState.lastReadMessageId) !== '') {
          readIds[channelId] = readState.lastReadMessageId as string;
        }
        const mentionCount = readState.mentionCount;
        if (typeof mentionCount === 'number' && mentionCount > 0)
          mentions[channelId] = mentionCount;
      }
      state.localReadMessageIds = readIds;
      state.mentionCounts = mentions;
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
export function hydrateServerEntry(serverId: string, entry: Raw): void {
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
  if (
    isRecord(member) &&
    (text(member.nickname) !== '' || text(member.serverTag) !== '' || 'avatarUrl' in member)
  ) {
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
