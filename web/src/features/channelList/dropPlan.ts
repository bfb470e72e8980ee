// Where a drop puts a channel or a category, worked out from the grouped view alone.
import type { ChannelGroup } from './grouping';

export type DropSide = 'before' | 'after';

export interface ChannelMove {
  channelId: string;
  /** Null for the synthetic group. */
  newCategoryId: string | null;
  newPosition: number;
  sameCategory: boolean;
}

const groupOf = (groups: readonly ChannelGroup[], channelId: string) =>
  groups.find((group) => group.channels.some((channel) => channel.id === channelId));

/** A channel dropped before or after another channel; null when the drop does nothing. */
export function channelDrop(
  groups: readonly ChannelGroup[],
  draggedId: string,
  targetId: string,
  side: DropSide,
): ChannelMove | null {
  if (draggedId === targetId) return null;
  const source = groupOf(groups, draggedId);
  const target = groupOf(groups, targetId);
  if (!source || !target) return null;
  const list = target.channels.filter((channel) => channel.id !== draggedId);
  const index = list.findIndex((channel) => channel.id === targetId);
  if (index === -1) return null;
  const position = list[index]!.position ?? 0;
  const newPosition =
    side === 'after' && index === list.length - 1
      ? Math.max(...list.map((channel) => channel.position ?? 0)) + 1
      : position + (side === 'after' ? 1 : 0);
  return {
    channelId: draggedId,
    newCategoryId: target.synthetic ? null : target.id,
    newPosition: Math.max(0, newPosition),
    sameCategory: source.id === target.id,
  };
}

export interface CategoryOrder {
  categoryId: string;
  position: number;
}

/** The categories' new positions after one is dropped beside another; null when nothing moves. */
export function categoryDrop(
  groups: readonly ChannelGroup[],
  draggedId: string,
  targetId: string,
  side: DropSide,
): CategoryOrder[] | null {
  const real = groups.filter((group) => !group.synthetic);
  const from = real.findIndex((group) => group.id === draggedId);
  const to = real.findIndex((group) => group.id === targetId);
  if (from === -1 || to === -1 || from === to) return null;
  const at = side === 'before' ? (from < to ? to - 1 : to) : from < to ? to : to + 1;
  const order = real.filter((group) => group.id !== draggedId);
  order.splice(at, 0, real[from]!);
  return order.map((group, position) => ({ categoryId: group.id, position }));
}
