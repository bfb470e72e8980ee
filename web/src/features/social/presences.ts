// Friends' presence after each gateway authentication, read from the friends list.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { isRecord, text } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import type { Presence } from '../../lib/records/types';
import { setPresenceBatch } from '../presence';

const logger = createLogger('friendPresences');

const ONLINE = new Set(['online', 'idle', 'dnd']);
const OPTIONAL = ['statusText', 'statusEmoji', 'activityName', 'activityType', 'activityAppId', 'activityIconHash', 'lastSeen'] as const;

export function presenceOfFriend(friend: Record<string, unknown>): Partial<Presence> | null {
  const userId = text(friend.userId);
  if (!userId) return null;
  const statusType = text(friend.statusType) || 'offline';
  const presence: Record<string, unknown> = { userId, statusType, isOnline: ONLINE.has(statusType) };
  for (const key of OPTIONAL) {
    const value = text(friend[key]);
    if (value) presence[key] = value;
  }
  return presence as Partial<Presence>;
}

export async function fetchFriendPresences(): Promise<void> {
  try {
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.FRIENDS_LIST}?limit=500`);
    const friends = Array.isArray(answer.friends) ? answer.friends.filter(isRecord) : [];
    const batch = friends.map(presenceOfFriend).filter((entry): entry is Partial<Presence> => entry !== null);
    if (batch.length > 0) setPresenceBatch(batch);
  } catch (error) {
    logger.warn('Could not load friend presences:', error);
  }
}
