// The channel list's grouped view: the server's categories, each with its channels in position
// order, and the channels in no category under a synthetic "Uncategorized" one.
import type { Channel, ChannelCategory } from '../../lib/records/types';

export const SYNTHETIC_POSITION = 999999;
export const UNCATEGORIZED_NAME = 'Uncategorized';

export interface ChannelGroup {
  id: string;
  name: string;
  emoji?: string;
  color?: string;
  position: number;
  channels: Channel[];
  /** The synthetic group of uncategorised channels; never sent to the platform. */
  synthetic: boolean;
}

const NO_CATEGORY = new Set(['', 'uncategorized', 'null']);

/** Whether a channel sits in no category: none, empty, "uncategorized" or "null". */
export function isUncategorised(channel: Channel): boolean {
  const id = channel.categoryId;
  return id === null || id === undefined || NO_CATEGORY.has(id);
}

export const syntheticGroupId = (serverId: string) => `uncategorized-${serverId}`;

// Array.prototype.sort is stable, so equal positions keep the store's order.
const byPosition = <T extends { position?: number }>(list: T[]) =>
  list.sort((a, b) => (a.position ?? 0) - (b.position ?? 0));

export function groupChannels(
  serverId: string,
  allChannels: readonly Channel[],
  categories: readonly ChannelCategory[],
): ChannelGroup[] {
  const foreign = allChannels.some((channel) => channel.serverId !== serverId);
  const channels = foreign ? allChannels.filter((channel) => channel.serverId === serverId) : [...allChannels];
  const groups: ChannelGroup[] = categories.map((category) => ({
    id: category.id,
    name: category.name,
    emoji: category.emoji || undefined,
    color: category.color || undefined,
    position: category.position ?? 0,
    channels: byPosition(
      channels.filter((channel) => !isUncategorised(channel) && channel.categoryId === category.id),
    ),
    synthetic: false,
  }));
  const loose = byPosition(channels.filter(isUncategorised));
  if (loose.length > 0) {
    groups.push({
      id: syntheticGroupId(serverId),
      name: UNCATEGORIZED_NAME,
      position: SYNTHETIC_POSITION,
      channels: loose,
      synthetic: true,
    });
  }
  return byPosition(groups);
}

/** Channels that name a category the store does not hold (the categories are still to come). */
export function waitsForCategories(channels: readonly Channel[], categories: readonly ChannelCategory[]): boolean {
  return categories.length === 0 && channels.some((channel) => !isUncategorised(channel));
}
