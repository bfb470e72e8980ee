// The social stores as the frame reads them: one record, rebuilt only when a store changed, so
// views that subscribe through it re-render on changes alone.
import { snapshot, subscribe } from 'valtio';
import { presenceState } from '../presence';
import { friendState, type FriendState } from './state';

export interface ConversationRow {
  peerId: string;
  name: string;
  username: string;
  avatarUrl: string;
  isOnline: boolean;
  lastMessageAt: string | null;
  lastMessageContent: string;
  lastMessageAuthorId: string | null;
}

export interface SocialSnapshot {
  conversations: readonly ConversationRow[];
  conversationsLoading: boolean;
  friendsLoaded: boolean;
  pendingRequests: number;
  presence: Readonly<Record<string, { isOnline?: boolean; statusType?: string }>>;
  friendName: (userId: string) => string | null;
}

function build(state: ReturnType<typeof snapshot<FriendState>>, presence: SocialSnapshot['presence']): SocialSnapshot {
  const friends = new Map(state.friends.map((friend) => [friend.otherUserId, friend.details.name || friend.details.username]));
  return {
    conversations: state.conversations.map((entry) => ({
      peerId: entry.otherUserId,
      name: entry.otherUser.name,
      username: entry.otherUser.username,
      avatarUrl: entry.otherUser.avatarUrl,
      isOnline: entry.otherUser.isOnline,
      lastMessageAt: entry.lastMessageAt,
      lastMessageContent: entry.lastMessageContent,
      lastMessageAuthorId: entry.lastMessageAuthorId,
    })),
    conversationsLoading: state.conversationsLoading,
    friendsLoaded: state.friendsLoaded,
    pendingRequests: state.pendingRequests.length,
    presence,
    friendName: (userId) => friends.get(userId) || null,
  };
}

// Keyed by the stores' own snapshots, which change exactly when a store does, so a change made
// while nothing listens (a sign-out) is never answered from an old record.
let current: { friends: object; presence: object; view: SocialSnapshot } | null = null;

export function socialSnapshot(): SocialSnapshot {
  const friends = snapshot(friendState);
  const presence = snapshot(presenceState);
  if (current?.friends !== friends || current.presence !== presence) {
    current = { friends, presence, view: build(friends, presence.presenceMap) };
  }
  return current.view;
}

export function subscribeSocial(listener: () => void): () => void {
  const stopFriends = subscribe(friendState, listener);
  const stopPresence = subscribe(presenceState, listener);
  return () => {
    stopFriends();
    stopPresence();
  };
}
