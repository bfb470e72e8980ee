// Other users' profiles, cached for five minutes and fetched in small parallel batches.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import type { Id, User } from '../../lib/records/types';
import { authState } from './state';

const logger = createLogger('AuthProfiles');

export const PROFILE_TTL_MS = 300_000;
const CLEANUP_INTERVAL_MS = 600_000;
const BATCH_SIZE = 10;

type Raw = Record<string, unknown>;

/** The record with `id` and `$id` both set, each taken from the other when missing. */
export function normalizeUser<T extends { id?: Id; $id?: Id }>(record: T): T & { id: Id; $id: Id } {
  const id = (record.id ?? record.$id) as Id;
  return { ...record, id, $id: record.$id ?? id };
}

export function cleanupExpiredCache(): void {
  const now = clock.now();
  if (now - authState._lastCacheCleanup < CLEANUP_INTERVAL_MS) return;
  authState._lastCacheCleanup = now;
  for (const [id, expiry] of Object.entries(authState.userCacheExpiry)) {
    if (expiry <= now) {
      delete authState.userCache[id];
      delete authState.userCacheExpiry[id];
    }
  }
}

function cached(id: Id): User | null {
  const expiry = authState.userCacheExpiry[id];
  const user = authState.userCache[id];
  return user && expiry !== undefined && expiry > clock.now() ? user : null;
}

/** A user's profile from the cache or the REST API; failures are thrown to the caller. */
export async function getUserById(id: Id): Promise<User> {
  cleanupExpiredCache();
  const hit = cached(id);
  if (hit) return hit;
  const answer = await apiFetch<Raw>(
    `${API_ENDPOINTS.USER_PROFILE}?userId=${encodeURIComponent(id)}`,
  );
  const record = (answer?.user ?? answer) as Raw & { id?: Id; $id?: Id };
  const userId = (record.id ?? record.$id ?? id) as Id;
  const user = { ...record, id: userId, $id: userId } as unknown as User;
  authState.userCache[id] = user;
  authState.userCacheExpiry[id] = clock.now() + PROFILE_TTL_MS;
  return user;
}

/** The profiles of many users; an id that fails is logged and left out. */
export async function getUsersByIds(ids: readonly Id[]): Promise<Record<Id, User>> {
  const found: Record<Id, User> = {};
  const missing: Id[] = [];
  for (const id of new Set(ids)) {
    const hit = cached(id);
    if (hit) found[id] = hit;
    else missing.push(id);
  }
  for (let start = 0; start < missing.length; start += BATCH_SIZE) {
    const batch = missing.slice(start, start + BATCH_SIZE);
    await Promise.all(
      batch.map(async (id) => {
        try {
          found[id] = await getUserById(id);
        } catch (error) {
          logger.error(`Failed to fetch user ${id}:`, error);
        }
      }),
    );
  }
  return found;
}

interface UsernameAnswer {
  success?: boolean;
  exists?: boolean;
  username?: string;
}

function usernameQuery(name: string): Promise<UsernameAnswer> {
  return apiFetch<UsernameAnswer>(
    `${API_ENDPOINTS.CHECK_USERNAME}?username=${encodeURIComponent(name)}`,
    { auth: false },
  );
}

export async function getUserByUsername(name: string): Promise<{ username: string } | null> {
  try {
    const answer = await usernameQuery(name);
    return answer?.success && answer.exists ? { username: answer.username ?? name } : null;
  } catch (error) {
    logger.error('Error getting user by username:', error);
    return null;
  }
}

/** Whether the name is taken; when the answer is unclear it counts as taken. */
export async function checkUsernameExists(name: string): Promise<boolean> {
  try {
    const answer = await usernameQuery(name);
    return answer?.success && typeof answer.exists === 'boolean' ? answer.exists : true;
  } catch (error) {
    logger.error('Error checking username availability:', error);
    return true;
  }
}

/** Merges fields into the signed-in user and into that user's own cache entry. */
export function updateUserProfile(fields: Partial<User>): void {
  const user = authState.user;
  if (!user) return;
  const merged = { ...user, ...fields, id: user.id, $id: user.$id };
  authState.user = merged;
  const entry = authState.userCache[user.id];
  if (entry) authState.userCache[user.id] = { ...entry, ...fields, id: entry.id, $id: entry.$id };
}

/** What one user fetched is not kept for the next one who signs in on this page. */
export function resetAuthProfiles(): void {
  authState.userCache = {};
  authState.userCacheExpiry = {};
  authState._lastCacheCleanup = 0;
}
