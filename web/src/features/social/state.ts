// The user's social graph: friends, friend requests both ways, blocked users and the direct
// conversation list. Written only by the actions and processors of this folder.
import { proxy } from 'valtio';
import { PendingNonces } from '../../lib/nonces';
import { createStoreHook } from '../../lib/storeHook';
import type { BlockedUser, DmConversation, FriendRequest, Friendship } from './records';

export interface SearchUser {
  id: string;
  name: string;
  username: string;
  avatarUrl: string;
}

export interface FriendState {
  friends: Friendship[];
  pendingRequests: FriendRequest[];
  sentRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  searchResults: SearchUser[];
  searchTotal: number;
  total: number;
  pendingRequestsTotal: number;
  sentRequestsTotal: number;
  blockedUsersTotal: number;
  isLoading: boolean;
  error: string | null;
  conversations: DmConversation[];
  conversationsLoading: boolean;
  conversationsPagination: { page: number; limit: number; total: number; hasMore: boolean };
  /** Whether the friends list was loaded for this user. */
  friendsLoaded: boolean;
}

const initial = (): FriendState => ({
  friends: [],
  pendingRequests: [],
  sentRequests: [],
  blockedUsers: [],
  searchResults: [],
  searchTotal: 0,
  total: 0,
  pendingRequestsTotal: 0,
  sentRequestsTotal: 0,
  blockedUsersTotal: 0,
  isLoading: false,
  error: null,
  conversations: [],
  conversationsLoading: false,
  conversationsPagination: { page: 1, limit: 20, total: 0, hasMore: true },
  friendsLoaded: false,
});

export const friendState = proxy<FriendState>(initial());

/** Nonces of the user's own friend changes in flight. */
export const pendingNonces = new PendingNonces();

export const useFriendStore = createStoreHook(friendState);

/** Every field back to its starting value; requests in flight are cancelled by their owners. */
export function resetFriendFields(): void {
  Object.assign(friendState, initial());
  pendingNonces.clear();
}
