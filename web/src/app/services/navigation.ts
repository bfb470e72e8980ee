// Navigation for code outside the view tree, and the choice of a channel when a server opens.
import type { Channel, ChannelCategory } from '../../lib/records/types';
import { createLogger } from '../../lib/logger';
import { definePort } from '../../lib/port';
import { STORAGE_KEYS } from '../../lib/storageKeys';

const logger = createLogger('navigation');

type Navigate = (path: string) => void;
let navigateFn: Navigate | null = null;

export function setNavigationFunction(navigate: Navigate | null): void {
  navigateFn = navigate;
}

export function navigateTo(path: string): void {
  if (navigateFn) navigateFn(path);
  else window.location.assign(path);
}

export function getLastVisitedChannels(): Record<string, string> {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(STORAGE_KEYS.lastVisitedChannels) ?? '{}');
    if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return {};
    return Object.fromEntries(
      Object.entries(stored).filter((entry): entry is [string, string] => typeof entry[1] === 'string'),
    );
  } catch {
    return {};
  }
}

export function saveLastVisitedChannel(serverId: string, channelId: string): void {
  try {
    const visited = getLastVisitedChannels();
    visited[serverId] = channelId;
    localStorage.setItem(STORAGE_KEYS.lastVisitedChannels, JSON.stringify(visited));
  } catch (error) {
    logger.warn('Could not store the last visited channel:', error);
  }
}

/** What `resolveChannelForServer` reads of a server. */
export interface ServerChannels {
  defaultChannelId?: string | null;
  channels: readonly Channel[];
  categories: readonly ChannelCategory[];
}

const byPosition = <T extends { position?: number }>(a: T, b: T) => (a.position ?? 0) - (b.position ?? 0);
const isText = (channel: Channel) => channel.type === 'text';

export function pickChannel(server: ServerChannels, lastVisited: string | undefined): string | null {
  const { channels } = server;
  if (channels.length === 0) return null;
  const exists = (id: string | null | undefined) => !!id && channels.some((c) => c.id === id);
  if (exists(lastVisited)) return lastVisited!;
  if (exists(server.defaultChannelId)) return server.defaultChannelId!;
  const text = channels.filter(isText).sort(byPosition);
  for (const category of [...server.categories].sort(byPosition)) {
    const first = text.find((channel) => channel.categoryId === category.id);
    if (first) return first.id;
  }
  const uncategorised = text.find((channel) => !channel.categoryId);
  if (uncategorised) return uncategorised.id;
  // Left: text channels under a category the server no longer lists ("uncategorized" and the like).
  if (text[0]) return text[0].id;
  return channels[0]!.id;
}

/** A server's default channel, channels and categories, or null for a server the client does not hold. */
export type ServerLookup = (serverId: string) => ServerChannels | null;

const serverLookup = definePort<ServerLookup>('Server lookup');

/** The composition root tells the navigation where servers are looked up. */
export function registerServerLookup(lookup: ServerLookup): void {
  serverLookup.set(lookup);
}

export function resolveChannelForServer(serverId: string): string | null {
  const server = serverLookup.get()(serverId);
  return server ? pickChannel(server, getLastVisitedChannels()[serverId]) : null;
}
