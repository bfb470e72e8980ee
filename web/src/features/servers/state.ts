// The one observable store of the user's servers and of what the client keeps per server. Every
// field is replaced whole on change, so views that read it re-render.
import { proxy, ref } from 'valtio';
import { own } from '../../lib/guards';
import { PendingNonces } from '../../lib/nonces';
import type {
  Channel,
  ChannelCategory,
  Member,
  MemberListHeading,
  MemberListItem,
  OwnMemberData,
  Server,
} from '../../lib/records/types';

export interface ServerStoreState {
  servers: Server[];
  currentServer: Server | null;
  channels: Channel[];
  currentChannel: Channel | null;
  serverChannels: Record<string, Channel[]>;
  serverCategories: Record<string, ChannelCategory[]>;
  _loadedServers: Set<string>;
  _fetchingChannels: Set<string>;
  myMemberData: Record<string, OwnMemberData>;
  isLoading: boolean;
  error: string | null;
  _bulkDataLastLoadedAt: number | null;
  isCreatingChannel: boolean;
  unreadCounts: Record<string, number>;
  serverUnreadTotals: Record<string, number>;
  dmUnreadCounts: Record<string, number>;
  localReadMessageIds: Record<string, string>;
  mentionCounts: Record<string, number>;
  pendingUnreadUpdates: Record<string, unknown>;
  _recentMarkAsRead: Record<string, number>;
  _queuedUnreadUpdates: Record<string, unknown>;
  _fetchingUnreadCounts: boolean;
  /** Channels the user marked unread by hand: nothing marks them read automatically. */
  manualUnreadChannels: Set<string>;
  serverMembers: Member[];
  filteredMembers: Member[];
  memberSearch: string;
  totalMembers: number;
  onlineCount: number;
  currentPage: number;
  hasMoreMembers: boolean;
  isLoadingMembers: boolean;
  membersPagination: Record<string, unknown>;
  memberListItems: MemberListItem[];
  memberListTotalItems: number;
  memberListGroups: MemberListHeading[];
  memberListRange: Record<string, { start: number; end: number }>;
  isLoadingMemberList: boolean;
}

export function initialServerState(): ServerStoreState {
  return {
    servers: [],
    currentServer: null,
    channels: [],
    currentChannel: null,
    serverChannels: {},
    serverCategories: {},
    _loadedServers: new Set(),
    _fetchingChannels: new Set(),
    myMemberData: {},
    isLoading: false,
    error: null,
    _bulkDataLastLoadedAt: null,
    isCreatingChannel: false,
    unreadCounts: {},
    serverUnreadTotals: {},
    dmUnreadCounts: {},
    localReadMessageIds: {},
    mentionCounts: {},
    pendingUnreadUpdates: {},
    _recentMarkAsRead: {},
    _queuedUnreadUpdates: {},
    _fetchingUnreadCounts: false,
    manualUnreadChannels: new Set(),
    serverMembers: [],
    filteredMembers: [],
    memberSearch: '',
    totalMembers: 0,
    onlineCount: 0,
    currentPage: 1,
    hasMoreMembers: false,
    isLoadingMembers: false,
    membersPagination: {},
    memberListItems: [],
    memberListTotalItems: 0,
    memberListGroups: [],
    memberListRange: {},
    isLoadingMemberList: false,
  };
}

export const serverStoreState = proxy<ServerStoreState>(initialServerState());

/** Nonces of own server changes in flight. */
export const serverPendingNonces = new PendingNonces();

// Ids come from the server; own-property lookups keep an id like "__proto__" an ordinary key.
export { own };

/** The current server's channels follow the per-server map. */
export function channelsOf(serverId: string): Channel[] {
  return own(serverStoreState.serverChannels, serverId) ?? [];
}

/**
 * Servers this user deleted (in flight or done): updates for them are ignored, so an event that
 * crosses the deletion cannot bring a deleted server back.
 */
export const ownDeletedServers = new Set<string>();

/**
 * Channel lists are replaced whole, never changed in place, so the map is kept out of the proxy:
 * hydrating thousands of channels must not build a proxy per channel.
 */
export function setServerChannels(map: Record<string, Channel[]>): void {
  serverStoreState.serverChannels = ref(map);
}
