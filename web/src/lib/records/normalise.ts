// Normalisers for records that arrive in more than one shape. Each builds a new record and leaves
// its input untouched.
import type { Channel, Id, Member, Server, TokenClaims, User, UserProfile } from './types';

type Raw = Record<string, unknown>;

function idText(value: unknown): Id | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/** A user record from the access token's claims, with the fixed starting values. */
export function userFromClaims(claims: TokenClaims): User {
  const id = claims.uid ?? claims.sub ?? '';
  const username = claims.username ?? '';
  return {
    id,
    $id: id,
    email: claims.email ?? '',
    name: username,
    username,
    avatarUrl: '',
    bannerUrl: '',
    bio: '',
    customStatus: '',
    isOnline: true,
    isBot: false,
    emailVerification: true,
    mfa: claims.aal === 'aal2',
    labels: [],
    prefs: {},
  };
}

const PROFILE_KEYS = [
  'name',
  'username',
  'avatarUrl',
  'bannerUrl',
  'bio',
  'customStatus',
  'pronouns',
  'accentColor',
  'birthday',
  'primaryColor',
  'secondaryColor',
  'profileEffectUrl',
  'profileEffectOpacity',
  'socialLinks',
  'recentActivities',
  'isOnline',
  'isBot',
  'registered',
  'lastSeen',
  'statusType',
  'statusText',
  'statusEmoji',
  'activityName',
  'activityType',
  'activityStartedAt',
  'activityAppId',
  'activityIconHash',
] as const satisfies readonly (keyof UserProfile)[];

/** The user with the profile answer's known fields merged over it; the ids stay the user's. */
export function mergeUserProfile(user: User, profile: Raw): User {
  const picked: Raw = {};
  for (const key of PROFILE_KEYS) {
    if (profile[key] !== undefined) picked[key] = profile[key];
  }
  return { ...user, ...(picked as UserProfile) };
}

/** Fills in whichever of `id` and `$id` is missing, so both are present and equal. */
export function withUserIds<T extends { id?: Id; $id?: Id }>(record: T): T & { id: Id; $id: Id } {
  const id = record.id ?? record.$id ?? '';
  return { ...record, id, $id: id };
}

/** A channel of the session hydration, whose id keys may come in snake or camel case. */
export function normaliseHydratedChannel(raw: Raw, serverIdOfEntry: Id): Channel {
  const { channel_id, server_id, category_id, ...camel } = raw;
  const categoryId = category_id ?? camel.categoryId;
  const channel = {
    ...camel,
    id: idText(channel_id) ?? idText(camel.id) ?? '',
    serverId: idText(server_id) ?? idText(camel.serverId) ?? serverIdOfEntry,
    isLocked: camel.isLocked ?? false,
    isNsfw: camel.isNsfw ?? false,
    termsText: camel.termsText ?? '',
    termsRequired: camel.termsRequired ?? false,
    slowModeSeconds: camel.slowModeSeconds ?? 0,
    userLimit: camel.userLimit ?? 0,
  } as Channel;
  if (categoryId === undefined) delete channel.categoryId;
  else channel.categoryId = categoryId as Id | null;
  return channel;
}

/** A server record with the fields views read unguarded filled in. */
export function normaliseServer(raw: Raw): Server {
  return {
    ...raw,
    icon: raw.icon ?? null,
    banner: raw.banner ?? '',
    category: raw.category ?? '',
    tags: raw.tags ?? [],
  } as Server;
}

/** A member-page entry: both user id keys set, role lists empty when absent. */
export function normaliseMember(raw: Raw): Member {
  const userId = idText(raw.userId) ?? idText(raw.id) ?? '';
  return {
    ...raw,
    id: userId,
    userId,
    customRoleIds: raw.customRoleIds ?? [],
    roles: raw.roles ?? [],
  } as Member;
}
