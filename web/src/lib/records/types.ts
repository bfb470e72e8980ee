// Shapes of the platform's records as the REST API and the realtime gateway deliver them and the
// stores keep them. Ids are opaque strings; time stamps are ISO 8601 text from the server.
// A few server fields stay in the platform's snake_case (custom_roles, member_roles, ...).

export type Id = string;
export type Timestamp = string;

/** The activity fields a presence carries (the game or music being played). */
export interface ActivityFields {
  activityName?: string | null;
  activityType?: 'playing' | 'listening' | 'streaming' | 'watching' | null;
  activityStartedAt?: Timestamp | null;
  activityAppId?: string | null;
  activityIconHash?: string | null;
}

export type StatusType = 'online' | 'idle' | 'dnd' | 'invisible' | 'offline';

export interface User extends ActivityFields {
  id: Id;
  $id: Id;
  email: string;
  name: string;
  username: string;
  avatarUrl: string;
  bannerUrl: string;
  bio: string;
  customStatus: string;
  isOnline: boolean;
  isBot: boolean;
  emailVerification: boolean;
  mfa: boolean;
  labels: string[];
  prefs: Record<string, unknown>;
  pronouns?: string;
  accentColor?: string;
  birthday?: string;
  primaryColor?: string;
  secondaryColor?: string;
  profileEffectUrl?: string;
  profileEffectOpacity?: number;
  socialLinks?: unknown[];
  recentActivities?: unknown[];
  registered?: Timestamp;
  lastSeen?: Timestamp;
  statusType?: StatusType;
  statusText?: string;
  statusEmoji?: string;
}

/** The profile answer's fields that are merged over a user. */
export type UserProfile = Partial<
  Pick<
    User,
    | 'name'
    | 'username'
    | 'avatarUrl'
    | 'bannerUrl'
    | 'bio'
    | 'customStatus'
    | 'pronouns'
    | 'accentColor'
    | 'birthday'
    | 'primaryColor'
    | 'secondaryColor'
    | 'profileEffectUrl'
    | 'profileEffectOpacity'
    | 'socialLinks'
    | 'recentActivities'
    | 'isOnline'
    | 'isBot'
    | 'registered'
    | 'lastSeen'
    | 'statusType'
    | 'statusText'
    | 'statusEmoji'
    | keyof ActivityFields
  >
>;

/** The access token claims a user record starts from. */
export interface TokenClaims {
  uid?: string;
  sub?: string;
  email?: string;
  username?: string;
  aal?: string;
}

export interface ServerRoleSummary {
  id: Id;
  name: string;
  color: string;
  position: number;
  hoist: boolean;
}

export interface Server {
  id: Id;
  name: string;
  description: string;
  icon: string | null;
  banner: string;
  ownerId: Id;
  type: 'public' | 'private';
  inviteCode?: string;
  inviteCodeExpires?: Timestamp | null;
  defaultChannelId?: Id;
  createdAt?: Timestamp;
  updatedAt?: Timestamp;
  screeningEnabled?: boolean;
  screeningRules?: string;
  screeningTerms?: string;
  screeningRequireApproval?: boolean;
  verificationLevel?: number;
  explicitContentFilter?: number;
  custom_roles?: ServerRoleSummary[];
  member_roles?: Record<Id, Id[]>;
  memberCount?: number;
  category: string;
  tags: string[];
  members?: Id[];
  additional_admins?: Id[];
  banned_users?: Id[];
  channels?: Channel[];
  publicSummary?: string;
  allowIndexing?: boolean;
  lockdownUntil?: Timestamp | null;
  lockdownReason?: string;
  iconUrl?: string;
  bannerUrl?: string;
}

export type ChannelType =
  | 'text'
  | 'voice'
  | 'video'
  | 'calendar'
  | 'tasks'
  | 'announcement'
  | 'threads'
  | 'messages'
  | 'dm'
  | 'group_dm';

export interface Channel {
  id: Id;
  serverId: Id;
  /** Absent or null when uncategorised; "uncategorized" after its category was deleted. */
  categoryId?: Id | null;
  name: string;
  type: ChannelType;
  description?: string;
  topic?: string;
  position?: number;
  isLocked: boolean;
  isNsfw: boolean;
  termsText: string;
  termsRequired: boolean;
  slowModeSeconds: number;
  bitrate?: number;
  userLimit: number;
  isPrivate?: boolean;
  allowedUsers?: Id[];
  activeCallId?: Id;
  createdAt?: Timestamp;
  updatedAt?: Timestamp;
  /** Client only: when a member last moved into or out of the channel (ms). */
  _lastUpdate?: number;
}

export interface ChannelCategory {
  id: Id;
  serverId: Id;
  name: string;
  emoji?: string;
  color?: string;
  position?: number;
  isCollapsed?: boolean;
  createdAt?: Timestamp;
  channels?: Channel[];
}

export interface Role {
  id: Id;
  name?: string;
  color?: string;
  /** Permission set as the server sends it; combined with BigInt arithmetic only. */
  permissions: string | number;
  position?: number;
  hoist?: boolean;
  mentionable?: boolean;
  is_default?: boolean;
  is_system?: boolean;
  member_count?: number;
}

/** The implicit default role of every server. */
export const EVERYONE_ROLE_ID = '@everyone';

export interface Member {
  id: Id;
  userId: Id;
  name: string;
  username: string;
  email?: string;
  avatarUrl?: string;
  lastSeen?: Timestamp;
  isOnline: boolean;
  registered?: Timestamp;
  isOwner: boolean;
  isAdmin: boolean;
  isBot: boolean;
  customRoleIds: Id[];
  roles: Role[];
  nickname?: string;
  serverAvatar?: string | null;
  serverTag?: string;
  serverTagColor?: string;
  serverTagEmoji?: string;
  statusType?: StatusType;
  statusText?: string;
  statusEmoji?: string;
}

export const ONLINE_GROUP_ID = '__online__';
export const OFFLINE_GROUP_ID = '__offline__';

export interface MemberListGroup {
  type: 'group';
  id: Id;
  name: string;
  color?: string;
  count: number;
}

export interface MemberListMember extends ActivityFields {
  type: 'member';
  id: Id;
  name: string;
  nickname?: string;
  avatarUrl?: string;
  serverAvatar?: string | null;
  isOnline: boolean;
  isBot: boolean;
  roles: Pick<Role, 'color' | 'position'>[];
  statusType?: StatusType;
  statusText?: string;
  statusEmoji?: string;
  customStatus?: string;
  bannerUrl?: string;
  primaryColor?: string;
  secondaryColor?: string;
  profileEffectUrl?: string;
  profileEffectOpacity?: number;
  serverTag?: string;
  serverTagColor?: string;
  serverTagEmoji?: string;
}

export type MemberListItem = MemberListGroup | MemberListMember;

/** Headings of the member list alone. */
export type MemberListHeading = Pick<MemberListGroup, 'id' | 'count'> & { name?: string };

/** The signed-in user's data in one server; kept only when something is set. */
export interface OwnMemberData {
  nickname?: string;
  avatarUrl?: string | null;
  serverTag?: string;
  serverTagColor?: string;
  serverTagEmoji?: string;
  serverTagId?: Id;
}

export interface Presence extends ActivityFields {
  userId?: Id;
  isOnline: boolean;
  statusType?: StatusType;
  statusText?: string;
  statusEmoji?: string;
  lastSeen?: Timestamp;
  /** Events only: the server the change was reported for. */
  serverId?: Id;
}

export interface ReadState {
  lastReadMessageId: Id;
  mentionCount: number;
}
