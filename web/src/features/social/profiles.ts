// Other users' profiles, per server, cached for a minute; one request per key at a time.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock, type TimerHandle } from '../../lib/clock';
import { isRecord, text, type Raw } from '../../lib/guards';

export const PROFILE_TTL_MS = 60_000;

export interface UserProfile {
  id: string;
  name: string;
  username: string;
  avatarUrl: string;
  bannerUrl: string;
  bio: string;
  customStatus: string;
  pronouns: string;
  accentColor: string;
  birthday: string;
  primaryColor: string;
  secondaryColor: string;
  profileEffectUrl: string;
  profileEffectOpacity: number | null;
  socialLinks: unknown[];
  recentActivities: unknown[];
  isOnline: boolean;
  isBot: boolean;
  registered: string;
  lastSeen: string;
  statusType: string;
  statusText: string;
  statusEmoji: string;
  activityName: string;
  activityType: string;
  activityStartedAt: string;
  activityAppId: string;
  activityIconHash: string;
  createdAt?: string;
  nickname?: string;
  serverAvatar?: string;
  serverTag?: string;
  serverTagColor?: string;
  serverTagEmoji?: string;
  serverTagId?: string;
  joinedAt?: string;
  isOwner?: boolean;
  roles?: unknown[];
}

const TEXT_FIELDS = [
  'name', 'username', 'avatarUrl', 'bannerUrl', 'bio', 'customStatus', 'pronouns', 'accentColor', 'birthday',
  'primaryColor', 'secondaryColor', 'profileEffectUrl', 'registered', 'lastSeen', 'statusType', 'statusText',
  'statusEmoji', 'activityName', 'activityType', 'activityStartedAt', 'activityAppId', 'activityIconHash',
] as const;

const MEMBER_FIELDS = ['nickname', 'serverAvatar', 'serverTag', 'serverTagColor', 'serverTagEmoji', 'serverTagId', 'joinedAt'] as const;

const filled = (value: unknown) => value !== undefined && value !== null && value !== '' && !(Array.isArray(value) && value.length === 0);

export function toProfile(answer: Raw, requestedId: string): UserProfile {
  const user = isRecord(answer.user) ? answer.user : answer;
  const profile = { id: text(user.id) || text(user.$id) || requestedId } as UserProfile;
  for (const key of TEXT_FIELDS) profile[key] = text(user[key]);
  profile.profileEffectOpacity = typeof user.profileEffectOpacity === 'number' ? user.profileEffectOpacity : null;
  profile.socialLinks = Array.isArray(user.socialLinks) ? user.socialLinks : [];
  profile.recentActivities = Array.isArray(user.recentActivities) ? user.recentActivities : [];
  profile.isOnline = user.isOnline === true;
  profile.isBot = user.isBot === true;
  const created = text(user.createdAt) || text(user.created_at);
  if (created) profile.createdAt = created;
  const member = isRecord(answer.serverMember) ? answer.serverMember : null;
  if (member) {
    for (const key of MEMBER_FIELDS) if (filled(member[key])) profile[key] = text(member[key]);
    if (member.isOwner === true) profile.isOwner = true;
    if (filled(member.roles) && Array.isArray(member.roles)) profile.roles = member.roles;
  }
  return profile;
}

interface Entry {
  profile: UserProfile;
  timer: TimerHandle;
}

const cache = new Map<string, Entry>();
const pending = new Map<string, Promise<UserProfile | null>>();

const keyOf = (userId: string, serverId?: string | null) => `${userId}:${serverId || '_'}`;

export function getCachedProfile(userId: string, serverId?: string | null): UserProfile | null {
  return cache.get(keyOf(userId, serverId))?.profile ?? null;
}

export function invalidateProfile(userId: string, serverId?: string | null): void {
  const key = keyOf(userId, serverId);
  const entry = cache.get(key);
  if (entry) clock.clearTimeout(entry.timer);
  cache.delete(key);
}

function remember(key: string, profile: UserProfile): void {
  const old = cache.get(key);
  if (old) clock.clearTimeout(old.timer);
  cache.set(key, { profile, timer: clock.setTimeout(() => cache.delete(key), PROFILE_TTL_MS) });
}

export function fetchUserProfile(userId: string, serverId?: string | null): Promise<UserProfile | null> {
  const key = keyOf(userId, serverId);
  const cached = cache.get(key);
  if (cached) return Promise.resolve(cached.profile);
  const running = pending.get(key);
  if (running) return running;
  const query = `userId=${encodeURIComponent(userId)}${serverId ? `&serverId=${encodeURIComponent(serverId)}` : ''}`;
  const request = apiFetch<Raw>(`${API_ENDPOINTS.USER_PROFILE}?${query}`)
    .then((answer) => {
      if (pending.get(key) !== request) return toProfile(answer, userId);
      const profile = toProfile(answer, userId);
      remember(key, profile);
      return profile;
    })
    .finally(() => {
      if (pending.get(key) === request) pending.delete(key);
    });
  pending.set(key, request);
  return request;
}

export function resetProfiles(): void {
  for (const entry of cache.values()) clock.clearTimeout(entry.timer);
  cache.clear();
  pending.clear();
}
