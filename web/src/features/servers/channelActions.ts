// Channel and category actions of the server store. Actions answer result records; only
// fetchChannels throws, so that hydration fallbacks see why a server stayed empty.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { makeNonce, PendingNonces } from '../../lib/nonces';
import { pathSegment } from '../../lib/paths';
import { normaliseHydratedChannel } from '../../lib/records/normalise';
import type { Channel, ChannelCategory } from '../../lib/records/types';
import { channelsOf, own, serverStoreState as state, setServerChannels } from './state';
import { signedInUserId } from '../auth';
import { ports } from './ports';
import { markChannelAsRead } from './unread';
import { isRecord, text, type Raw } from '../../lib/guards';
import { errorText, type Result } from '../../lib/result';
import { channelAnswerSchema, channelListAnswerSchema } from '../../lib/records/answerSchemas';

const logger = createLogger('channelActions');

export const UNCATEGORIZED = 'uncategorized';
const CURRENT_CHANNEL_KEY = 'currentChannelId';

/** Nonces of own channel creations, updates and deletions in flight. */
export const channelPendingNonces = new PendingNonces();
/** Nonces of own category changes in flight; the category editor fills it. */
export const categoryPendingNonces = new PendingNonces();

const fetchesInFlight = new Map<string, Promise<Channel[]>>();

function writeStorage(value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(CURRENT_CHANNEL_KEY);
    else localStorage.setItem(CURRENT_CHANNEL_KEY, value);
  } catch (error) {
    logger.debug('Storing the current channel failed:', error);
  }
}

function mergeById(list: Channel[], channel: Channel): Channel[] {
  const index = list.findIndex((entry) => entry.id === channel.id);
  if (index === -1) return [...list, channel];
  const next = [...list];
  next[index] = { ...(next[index] as Channel), ...channel };
  return next;
}

/** Replaces one server's list; the current server's `channels` follows it. */
function writeServerList(serverId: string, list: Channel[]): void {
  setServerChannels({ ...state.serverChannels, [serverId]: list });
  if (state.currentServer?.id === serverId) state.channels = list;
}

/** The server entry's own channel list, when it keeps one (or when asked to start one). */
function mergeIntoServerEntry(channel: Channel, create: boolean): void {
  const entry = state.servers.find((server) => server.id === channel.serverId);
  if (!entry || (!create && !Array.isArray(entry.channels))) return;
  const channels = mergeById(entry.channels ?? [], channel);
  state.servers = state.servers.map((server) =>
    server.id === channel.serverId ? { ...server, channels } : server,
  );
}

function dropFromServerEntry(serverId: string, channelId: string): void {
  const entry = state.servers.find((server) => server.id === serverId);
  if (!entry?.channels?.some((channel) => channel.id === channelId)) return;
  state.servers = state.servers.map((server) =>
    server.id === serverId
      ? { ...server, channels: (server.channels ?? []).filter((c) => c.id !== channelId) }
      : server,
  );
}

export function getServerChannels(serverId: string): Channel[] {
  return channelsOf(serverId);
}

export function hasChannels(serverId: string): boolean {
  return channelsOf(serverId).length > 0;
}

export function addOrUpdateChannel(channel: Channel): void {
  if (!channel?.serverId) {
    logger.warn('Cannot add channel without serverId:', channel);
    return;
  }
  writeServerList(channel.serverId, mergeById(channelsOf(channel.serverId), channel));
  mergeIntoServerEntry(channel, false);
  if (state.currentChannel?.id === channel.id) {
    state.currentChannel = { ...state.currentChannel, ...channel };
  }
}

export function removeChannel(channelId: string, serverId?: string): void {
  const owner =
    serverId ??
    Object.keys(state.serverChannels).find((id) =>
      channelsOf(id).some((channel) => channel.id === channelId),
    );
  if (owner === undefined) {
    logger.warn(`Cannot remove channel ${channelId}: not found`);
    return;
  }
  writeServerList(
    owner,
    channelsOf(owner).filter((channel) => channel.id !== channelId),
  );
  dropFromServerEntry(owner, channelId);
  if (state.currentChannel?.id === channelId) state.currentChannel = null;
}

export function setChannels(channelOrList: Channel | Channel[]): void {
  const list = Array.isArray(channelOrList) ? channelOrList : [channelOrList];
  let channels = state.channels;
  for (const channel of list) channels = mergeById(channels, channel);
  state.channels = channels;
}

export function reassignChannelsToUncategorized(serverId: string, categoryId: string): void {
  const list = channelsOf(serverId);
  if (!list.some((channel) => channel.categoryId === categoryId)) return;
  writeServerList(
    serverId,
    list.map((channel) =>
      channel.categoryId === categoryId ? { ...channel, categoryId: UNCATEGORIZED } : channel,
    ),
  );
}

export function setCurrentChannel(channelOrId: Channel | string | null): void {
  let channel: Channel | null;
  if (typeof channelOrId === 'string') {
    logger.error('setCurrentChannel expects a channel record, got an id:', channelOrId);
    channel = state.channels.find((entry) => entry.id === channelOrId) ?? null;
    if (!channel) {
      logger.error(`Channel ${channelOrId} not found`);
      return;
    }
  } else {
    channel = channelOrId;
  }
  if (channel?.id === state.currentChannel?.id) return;
  state.currentChannel = channel;
  if (channel === null) {
    writeStorage('');
    return;
  }
  if (channel.type !== 'voice' && channel.type !== 'video') void markChannelAsRead(channel.id);
  writeStorage(channel.id);
  if (channel.serverId) ports().lastChannel.rememberLastChannel(channel.serverId, channel);
}

const timeOf = (value: unknown): number => {
  const ms = typeof value === 'string' || typeof value === 'number' ? Date.parse(String(value)) : 0;
  return Number.isFinite(ms) ? ms : 0;
};
const named = (channel: Channel): boolean => text(channel.name).trim() !== '';

/** One row per id, in the order of first appearance; named and newer rows win. */
export function dedupeChannels(rows: Channel[]): Channel[] {
  const kept = new Map<string, Channel>();
  let dropped = 0;
  for (const row of rows) {
    if (!row.id) {
      dropped += 1;
      continue;
    }
    const old = kept.get(row.id);
    if (!old) {
      kept.set(row.id, row);
      continue;
    }
    dropped += 1;
    const replace =
      named(row) !== named(old) ? named(row) : timeOf(row.updatedAt) > timeOf(old.updatedAt);
    if (replace) kept.set(row.id, row);
  }
  if (dropped > 0) logger.warn(`Removed ${dropped} ghost channel rows`);
  return [...kept.values()];
}

export function fetchChannels(serverId: string, force = false): Promise<Channel[]> {
  const inFlight = fetchesInFlight.get(serverId);
  if (inFlight) return inFlight;
  const known = channelsOf(serverId);
  if (known.length > 0 && (state._loadedServers.has(serverId) || !force)) {
    return Promise.resolve(known);
  }
  if (!signedInUserId()) return Promise.reject(new Error('User not authenticated'));
  const request = loadChannels(serverId).finally(() => {
    fetchesInFlight.delete(serverId);
    const fetching = new Set(state._fetchingChannels);
    fetching.delete(serverId);
    state._fetchingChannels = fetching;
  });
  fetchesInFlight.set(serverId, request);
  state._fetchingChannels = new Set([...state._fetchingChannels, serverId]);
  return request;
}

async function loadChannels(serverId: string): Promise<Channel[]> {
  try {
    const answer = await apiFetch(
      `${API_ENDPOINTS.SERVER_CHANNELS}/${pathSegment(serverId)}/channels`,
      { schema: channelListAnswerSchema },
    );
    const rows = answer.channels ?? [];
    const list = dedupeChannels(rows.map((row) => normaliseHydratedChannel(row, serverId)));
    writeServerList(serverId, list);
    return list;
  } catch (error) {
    logger.error(`Failed to fetch channels for server ${serverId}:`, error);
    state.error = errorText(error, 'Failed to fetch channels');
    throw error;
  }
}

export interface NewChannel {
  name: string;
  type: Channel['type'];
  serverId: string;
  description?: string;
  isNsfw?: boolean;
  termsText?: string;
  termsRequired?: boolean;
}

export async function createChannel(
  fields: NewChannel,
): Promise<Result & { channelId?: string; channel?: Channel }> {
  if (!fields?.name || !fields.type || !fields.serverId) {
    return { success: false, error: 'Missing required channel fields' };
  }
  const nonce = makeNonce(clock.now());
  const local: Channel = {
    id: nonce,
    name: fields.name,
    description: fields.description ?? '',
    type: fields.type,
    serverId: fields.serverId,
    isNsfw: fields.isNsfw ?? false,
    termsText: fields.termsText ?? '',
    termsRequired: fields.termsRequired ?? false,
    createdAt: new Date(clock.now()).toISOString(),
    isLocked: false,
    slowModeSeconds: 0,
    userLimit: 0,
  };
  channelPendingNonces.add(nonce);
  state.isCreatingChannel = true;
  addOrUpdateChannel(local);
  try {
    const answer = await apiFetch(API_ENDPOINTS.CREATE_CHANNEL, {
      method: 'POST',
      schema: channelAnswerSchema,
      body: {
        name: local.name,
        description: local.description,
        type: local.type,
        serverId: local.serverId,
        isNsfw: local.isNsfw,
        termsText: local.termsText,
        termsRequired: local.termsRequired,
        nonce,
      },
    });
    if (answer.success !== true || !answer.channel) {
      throw new Error(answer.message || 'Failed to create channel');
    }
    const channel = normaliseHydratedChannel(answer.channel, fields.serverId);
    removeChannel(nonce, fields.serverId);
    addOrUpdateChannel(channel);
    mergeIntoServerEntry(channel, true);
    return { success: true, channelId: channel.id, channel };
  } catch (error) {
    removeChannel(nonce, fields.serverId);
    const message = errorText(error, 'Failed to create channel');
    state.error = message;
    return { success: false, error: message };
  } finally {
    channelPendingNonces.remove(nonce);
    state.isCreatingChannel = false;
  }
}

const UPDATABLE = [
  'name',
  'isPrivate',
  'allowedUsers',
  'isNsfw',
  'termsText',
  'termsRequired',
  'slowModeSeconds',
] as const;

export async function updateChannel(
  channelId: string,
  changes: Partial<Channel>,
): Promise<Result & { channel?: Channel }> {
  if (!signedInUserId()) return { success: false, error: 'Not authenticated' };
  const serverId = state.currentServer?.id;
  if (!serverId) return { success: false, error: 'No server selected' };
  const previous = channelsOf(serverId).find((channel) => channel.id === channelId);
  const previousCurrent = state.currentChannel;
  const nonce = makeNonce(clock.now());
  channelPendingNonces.add(nonce);
  if (previous) addOrUpdateChannel({ ...previous, ...changes, id: channelId, serverId });
  const body: Raw = { serverId, channelId, nonce };
  for (const key of UPDATABLE) if (key in changes) body[key] = changes[key];
  try {
    const answer = await apiFetch<Raw>(API_ENDPOINTS.UPDATE_CHANNEL, { method: 'POST', body });
    if (answer.success === false) throw new Error(text(answer.message) || 'Failed to update channel');
    return {
      success: true,
      channel: isRecord(answer.channel) ? (answer.channel as unknown as Channel) : undefined,
    };
  } catch (error) {
    if (previous) {
      writeServerList(
        serverId,
        channelsOf(serverId).map((channel) => (channel.id === channelId ? previous : channel)),
      );
      if (previousCurrent?.id === channelId) state.currentChannel = previousCurrent;
    }
    const message = errorText(error, 'Failed to update channel');
    state.error = message;
    return { success: false, error: message };
  } finally {
    channelPendingNonces.remove(nonce);
  }
}

export async function deleteChannel(channelId: string): Promise<Result> {
  if (!signedInUserId()) return { success: false, error: 'Not authenticated' };
  const serverId = state.currentServer?.id;
  if (!serverId) return { success: false, error: 'No server selected' };
  const removed = channelsOf(serverId).find((channel) => channel.id === channelId);
  const nonce = makeNonce(clock.now());
  channelPendingNonces.add(nonce);
  if (removed) removeChannel(channelId, serverId);
  if (state.currentChannel?.id === channelId) state.currentChannel = null;
  if (readStorage() === channelId) writeStorage(null);
  try {
    const answer = await apiFetch<Raw>(API_ENDPOINTS.DELETE_CHANNEL, {
      method: 'POST',
      body: { serverId, channelId, nonce },
    });
    if (answer.success === false) throw new Error(text(answer.message) || 'Failed to delete channel');
    return { success: true };
  } catch (error) {
    if (removed) addOrUpdateChannel(removed);
    const message = errorText(error, 'Failed to delete channel');
    state.error = message;
    return { success: false, error: message };
  } finally {
    channelPendingNonces.remove(nonce);
  }
}

function readStorage(): string | null {
  try {
    return localStorage.getItem(CURRENT_CHANNEL_KEY);
  } catch {
    return null;
  }
}

const byPosition = (a: ChannelCategory, b: ChannelCategory) =>
  (a.position ?? 0) - (b.position ?? 0);

export function getServerCategories(serverId: string): ChannelCategory[] {
  return own(state.serverCategories, serverId) ?? [];
}

export function setServerCategories(serverId: string, list?: ChannelCategory[] | null): void {
  state.serverCategories = { ...state.serverCategories, [serverId]: list ?? [] };
}

export function addServerCategory(serverId: string, category: ChannelCategory): void {
  const list = getServerCategories(serverId);
  if (list.some((entry) => entry.id === category.id)) return;
  setServerCategories(serverId, [...list, category].sort(byPosition));
}

export function updateServerCategory(
  serverId: string,
  categoryId: string,
  changes: Partial<ChannelCategory> | ((old: ChannelCategory) => ChannelCategory),
): void {
  setServerCategories(
    serverId,
    getServerCategories(serverId).map((category) =>
      category.id !== categoryId
        ? category
        : typeof changes === 'function'
          ? changes(category)
          : { ...category, ...changes },
    ),
  );
}

export function removeServerCategory(serverId: string, categoryId: string): void {
  setServerCategories(
    serverId,
    getServerCategories(serverId).filter((category) => category.id !== categoryId),
  );
}

/** Everything of the signed-in user that lives outside the store proxy. */
export function resetChannelState(): void {
  channelPendingNonces.clear();
  categoryPendingNonces.clear();
  fetchesInFlight.clear();
}

export const channelActions = {
  getServerChannels,
  hasChannels,
  setCurrentChannel,
  fetchChannels,
  addOrUpdateChannel,
  removeChannel,
  setChannels,
  reassignChannelsToUncategorized,
  createChannel,
  updateChannel,
  deleteChannel,
};

export const categoryActions = {
  getServerCategories,
  setServerCategories,
  addServerCategory,
  updateServerCategory,
  removeServerCategory,
};
