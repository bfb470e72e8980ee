// The signed-in user's presence status and custom status, as the user panel changes them.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { isRecord, nonEmptyText, type Raw } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import type { Presence, User } from '../../lib/records/types';
import type { Result } from '../../lib/result';
import { authState, signedInUserId, updateUserProfile } from '../auth';
import { presenceState, updatePresence } from '../presence';

const logger = createLogger('userStatus');

export const STATUSES = ['online', 'idle', 'dnd', 'invisible'] as const;
export type OwnStatus = (typeof STATUSES)[number];

export const CUSTOM_STATUS_MAX = 128;

export interface CustomStatus {
  statusType: OwnStatus;
  statusText: string;
  statusEmoji: string;
}

function isOwnStatus(value: unknown): value is OwnStatus {
  return typeof value === 'string' && (STATUSES as readonly string[]).includes(value);
}

/** The status the presence entry says, "online" when it names none of the four. */
export function statusOf(entry: Partial<Presence> | undefined): OwnStatus {
  return isOwnStatus(entry?.statusType) ? entry.statusType : 'online';
}

export function ownPresence(): Presence | undefined {
  const userId = signedInUserId();
  return userId ? presenceState.presenceMap[userId] : undefined;
}

/** The custom status as stored now: status, text and emoji (empty when none). */
export function currentCustomStatus(): CustomStatus {
  const entry = ownPresence();
  return {
    statusType: statusOf(entry),
    statusText: entry?.statusText ?? '',
    statusEmoji: entry?.statusEmoji ?? '',
  };
}

async function putStatus(status: CustomStatus): Promise<boolean> {
  const userId = signedInUserId();
  if (!userId) return false;
  try {
    await apiFetch(API_ENDPOINTS.USER_CUSTOM_STATUS, { method: 'PUT', body: { ...status } });
  } catch (error) {
    logger.error('Updating the status failed:', error);
    return false;
  }
  updatePresence(userId, {
    statusType: status.statusType,
    isOnline: status.statusType !== 'invisible',
    statusText: status.statusText || undefined,
    statusEmoji: status.statusEmoji || undefined,
  });
  return true;
}

/** Another of the four statuses, keeping the custom text and emoji; the one in effect sends nothing. */
export async function changeStatus(statusType: OwnStatus): Promise<Result> {
  const current = currentCustomStatus();
  if (current.statusType === statusType) return { success: true };
  const saved = await putStatus({ ...current, statusType });
  return saved ? { success: true } : { success: false, error: 'Failed to update status' };
}

export async function saveCustomStatus(status: CustomStatus): Promise<Result> {
  const saved = await putStatus({ ...status, statusText: status.statusText.slice(0, CUSTOM_STATUS_MAX) });
  return saved ? { success: true } : { success: false, error: 'Failed to update status' };
}

/** The signed-in user's own profile; its picture and user name are merged into the session's user. */
export async function loadOwnProfile(userId: string): Promise<Partial<User> | null> {
  try {
    const query = new URLSearchParams({ userId });
    const answer = await apiFetch<Raw>(`${API_ENDPOINTS.USER_PROFILE}?${query}`);
    if (answer.success !== true || !isRecord(answer.user)) return null;
    const profile = answer.user as Partial<User>;
    if (authState.user?.$id === userId) {
      const fields: Partial<User> = {};
      const avatarUrl = nonEmptyText(profile.avatarUrl);
      const username = nonEmptyText(profile.username);
      if (avatarUrl) fields.avatarUrl = avatarUrl;
      if (username) fields.username = username;
      updateUserProfile(fields);
    }
    return profile;
  } catch (error) {
    logger.warn('Loading the own profile failed:', error);
    return null;
  }
}
