// What the channel list changes on the platform: moving channels, reordering categories, and
// creating, editing and deleting categories. Category changes show at once; their echoes carry a
// nonce of categoryPendingNonces and are dropped, and a refused request puts back what it changed.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { makeNonce } from '../../lib/nonces';
import { categoryAnswerSchema } from '../../lib/records/answerSchemas';
import type { Channel, ChannelCategory } from '../../lib/records/types';
import { errorText, type Result } from '../../lib/result';
import { categoryActions, categoryPendingNonces, channelActions, UNCATEGORIZED } from '../servers';
import type { CategoryOrder, ChannelMove } from './dropPlan';

const logger = createLogger('channelLayout');

async function send(url: string, method: string, body: object): Promise<Result> {
  try {
    const answer = await apiFetch<{ success?: unknown; message?: unknown }>(url, { method, body });
    if (answer?.success === false) {
      return { success: false, error: typeof answer.message === 'string' ? answer.message : 'Request refused' };
    }
    return { success: true };
  } catch (error) {
    return { success: false, error: errorText(error, 'Request failed') };
  }
}

/** Moves a channel; the list follows the CHANNEL_REORDER echoes, nothing changes locally. */
export function moveChannel(serverId: string, move: Pick<ChannelMove, 'channelId' | 'newCategoryId' | 'newPosition'>) {
  const { channelId, newCategoryId, newPosition } = move;
  return send(API_ENDPOINTS.REORDER_CHANNELS(serverId), 'PUT', { channelId, newCategoryId, newPosition });
}

/** Shows the new order at once; a refused reorder restores the order of before. */
export async function reorderCategories(serverId: string, categoryOrders: CategoryOrder[]): Promise<Result> {
  const before = categoryActions.getServerCategories(serverId);
  const positions = new Map(categoryOrders.map((order) => [order.categoryId, order.position]));
  const next = before
    .map((category) => (positions.has(category.id) ? { ...category, position: positions.get(category.id) } : category))
    .sort((a, b) => (a.position ?? 0) - (b.position ?? 0));
  categoryActions.setServerCategories(serverId, next);
  const result = await send(API_ENDPOINTS.REORDER_CATEGORIES(serverId), 'PUT', { categoryOrders });
  if (!result.success) {
    logger.error('Category reorder failed:', result.error);
    categoryActions.setServerCategories(serverId, before);
  }
  return result;
}

export interface CategoryLook {
  name: string;
  emoji?: string;
  color?: string;
}

/**
 * Adds the category at once under its nonce. A refusal removes it again. When the answer comes
 * before the echo (the gateway is down), the answer's record replaces the local one.
 */
export async function createCategory(serverId: string, look: CategoryLook): Promise<Result> {
  const nonce = makeNonce(clock.now());
  categoryPendingNonces.add(nonce);
  categoryActions.addServerCategory(serverId, {
    id: nonce,
    serverId,
    name: look.name,
    emoji: look.emoji,
    color: look.color,
    position: 0,
    channels: [],
    createdAt: new Date(clock.now()).toISOString(),
  });
  const undo = (error: string): Result => {
    categoryPendingNonces.remove(nonce);
    categoryActions.removeServerCategory(serverId, nonce);
    return { success: false, error };
  };
  try {
    const answer = await apiFetch(API_ENDPOINTS.CREATE_CATEGORY(serverId), {
      method: 'POST',
      schema: categoryAnswerSchema,
      body: { name: look.name, emoji: look.emoji ?? '', color: look.color ?? '', position: 0, nonce },
    });
    if (answer.success === false) return undo(answer.message || 'Unknown error');
    const created = answer.data?.category;
    if (created && categoryPendingNonces.consume(nonce)) {
      categoryActions.removeServerCategory(serverId, nonce);
      categoryActions.addServerCategory(serverId, { ...(created as ChannelCategory), serverId, channels: [] });
    }
    return { success: true };
  } catch (error) {
    return undo(errorText(error, 'Unknown error'));
  }
}

/** Edits at once; a refusal puts the category back as it was. */
export async function updateCategory(serverId: string, categoryId: string, look: CategoryLook): Promise<Result> {
  const before = categoryActions.getServerCategories(serverId).find((category) => category.id === categoryId);
  if (!before) return { success: false, error: 'Category not found' };
  const nonce = makeNonce(clock.now());
  categoryPendingNonces.add(nonce);
  categoryActions.updateServerCategory(serverId, categoryId, { name: look.name, emoji: look.emoji, color: look.color });
  const result = await send(API_ENDPOINTS.UPDATE_CATEGORY(serverId, categoryId), 'PUT', {
    name: look.name,
    emoji: look.emoji ?? '',
    color: look.color ?? '',
    nonce,
  });
  // An echo that comes after the answer repeats what is shown already.
  categoryPendingNonces.remove(nonce);
  if (!result.success) {
    categoryActions.updateServerCategory(serverId, categoryId, () => before);
    logger.error('Category update failed:', result.error);
  }
  return result;
}

/**
 * Removes the category and moves its channels to no category at once. A refusal puts back the
 * category and only the moved channels' category, so changes that came meanwhile stay.
 */
export async function deleteCategory(serverId: string, categoryId: string): Promise<Result> {
  const category = categoryActions.getServerCategories(serverId).find((entry) => entry.id === categoryId);
  if (!category) return { success: false, error: 'Category not found' };
  const movedIds = channelActions
    .getServerChannels(serverId)
    .filter((channel) => channel.categoryId === categoryId)
    .map((channel) => channel.id);
  const nonce = makeNonce(clock.now());
  categoryPendingNonces.add(nonce);
  channelActions.reassignChannelsToUncategorized(serverId, categoryId);
  categoryActions.removeServerCategory(serverId, categoryId);
  const result = await send(API_ENDPOINTS.DELETE_CATEGORY(serverId, categoryId), 'DELETE', { nonce });
  categoryPendingNonces.remove(nonce);
  if (!result.success) {
    const moved = new Set(movedIds);
    for (const channel of channelActions.getServerChannels(serverId)) {
      // One that was moved elsewhere meanwhile stays where it went.
      if (moved.has(channel.id) && channel.categoryId === UNCATEGORIZED) {
        channelActions.addOrUpdateChannel({ ...channel, categoryId } satisfies Channel);
      }
    }
    categoryActions.addServerCategory(serverId, category);
    logger.error('Category delete failed:', result.error);
  }
  return result;
}
