// Dragging channels between and within categories, and categories among themselves. Channel
// moves change nothing locally: the list follows the echoes. Category moves show at once.
import { t } from '@lingui/core/macro';
import { useState, type DragEvent } from 'react';
import { toast } from '../../../components/Toast';
import {
  categoryDrop,
  channelDrop,
  moveChannel,
  reorderCategories,
  UNCATEGORIZED_NAME,
  type ChannelGroup,
  type DropSide,
} from '../../../features/channelList';
import type { Channel } from '../../../lib/records/types';
import { createLogger } from '../../../lib/logger';

const logger = createLogger('channelDragDrop');

export type DropKind = 'channel-reorder' | 'category-reorder' | 'category';

export interface DropTarget {
  type: DropKind;
  id: string;
  position: DropSide;
}

const sideOf = (event: DragEvent<HTMLElement>): DropSide => {
  const box = event.currentTarget.getBoundingClientRect();
  return event.clientY < box.top + box.height / 2 ? 'before' : 'after';
};

function startDrag(event: DragEvent<HTMLElement>): void {
  event.dataTransfer.effectAllowed = 'move';
  event.dataTransfer.setData('text/plain', '');
  event.currentTarget.style.opacity = '0.5';
}

export function useChannelDragDrop(serverId: string, groups: readonly ChannelGroup[], mayArrange: boolean) {
  const [draggedChannel, setDraggedChannel] = useState<Channel | null>(null);
  const [draggedCategory, setDraggedCategory] = useState<ChannelGroup | null>(null);
  const [dropTarget, setDropTarget] = useState<DropTarget | null>(null);

  const clear = () => {
    setDraggedChannel(null);
    setDraggedCategory(null);
    setDropTarget(null);
  };

  const onChannelDragStart = (event: DragEvent<HTMLElement>, channel: Channel) => {
    if (!mayArrange || (event.target as HTMLElement).closest?.('[data-voice-participant]')) {
      event.preventDefault();
      return;
    }
    event.stopPropagation();
    startDrag(event);
    setDraggedChannel(channel);
  };

  const onDragEnd = (event: DragEvent<HTMLElement>) => {
    event.currentTarget.style.opacity = '1';
    clear();
  };

  const onChannelDragOver = (event: DragEvent<HTMLElement>, channel: Channel) => {
    if (!draggedChannel || draggedChannel.id === channel.id) return;
    event.preventDefault();
    event.stopPropagation();
    const position = sideOf(event);
    if (dropTarget?.type !== 'channel-reorder' || dropTarget.id !== channel.id || dropTarget.position !== position) {
      setDropTarget({ type: 'channel-reorder', id: channel.id, position });
    }
  };

  const onChannelDrop = async (event: DragEvent<HTMLElement>, channel: Channel) => {
    if (!draggedChannel) return;
    event.preventDefault();
    event.stopPropagation();
    const dragged = draggedChannel;
    const move = channelDrop(groups, dragged.id, channel.id, sideOf(event));
    clear();
    if (!move) return;
    const result = await moveChannel(serverId, move);
    if (result.success) {
      toast.success(move.sameCategory ? t`"${dragged.name}" moved within category` : t`"${dragged.name}" moved`);
    } else {
      logger.error('Channel reorder failed:', result.error);
      toast.error(t`Error reordering channel: ${result.error ?? ''}`);
    }
  };

  const onCategoryDragStart = (event: DragEvent<HTMLElement>, group: ChannelGroup) => {
    if (!mayArrange || group.synthetic) return;
    event.stopPropagation();
    startDrag(event);
    setDraggedCategory(group);
  };

  /** Over a category block: a dragged category is placed beside it, a dragged channel into it. */
  const onCategoryDragOver = (event: DragEvent<HTMLElement>, group: ChannelGroup) => {
    if (draggedCategory) {
      if (draggedCategory.id === group.id || group.synthetic) return;
      event.preventDefault();
      const position = sideOf(event);
      if (dropTarget?.type !== 'category-reorder' || dropTarget.id !== group.id || dropTarget.position !== position) {
        setDropTarget({ type: 'category-reorder', id: group.id, position });
      }
      return;
    }
    if (!draggedChannel) return;
    event.preventDefault();
    if (dropTarget?.type !== 'category' || dropTarget.id !== group.id) {
      setDropTarget({ type: 'category', id: group.id, position: 'after' });
    }
  };

  const onCategoryDragLeave = (event: DragEvent<HTMLElement>, group: ChannelGroup) => {
    const next = event.relatedTarget as Node | null;
    if (next && event.currentTarget.contains(next)) return;
    if (dropTarget?.id === group.id) setDropTarget(null);
  };

  const onCategoryDrop = async (event: DragEvent<HTMLElement>, group: ChannelGroup) => {
    event.preventDefault();
    if (draggedCategory) {
      const dragged = draggedCategory;
      const orders = categoryDrop(groups, dragged.id, group.id, sideOf(event));
      clear();
      if (!orders) return;
      const result = await reorderCategories(serverId, orders);
      if (result.success) toast.success(t`"${dragged.name}" category reordered`);
      else toast.error(t`Error reordering category: ${result.error ?? ''}`);
      return;
    }
    if (!draggedChannel) return;
    const dragged = draggedChannel;
    clear();
    const result = await moveChannel(serverId, {
      channelId: dragged.id,
      newCategoryId: group.synthetic ? null : group.id,
      newPosition: 0,
    });
    if (result.success) {
      const where = group.synthetic ? UNCATEGORIZED_NAME : t`category`;
      toast.success(t`"${dragged.name}" moved to ${where}`);
    } else {
      logger.error('Channel move failed:', result.error);
      toast.error(t`Error moving channel: ${result.error ?? ''}`);
    }
  };

  return {
    draggedChannel,
    draggedCategory,
    dropTarget,
    onChannelDragStart,
    onDragEnd,
    onChannelDragOver,
    onChannelDrop,
    onCategoryDragStart,
    onCategoryDragOver,
    onCategoryDragLeave,
    onCategoryDrop,
  };
}

export type ChannelDragDrop = ReturnType<typeof useChannelDragDrop>;
