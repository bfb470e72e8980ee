// The social stores as the frame reads them: one record, rebuilt only when a store changed, so
// views that subscribe through it re-render on changes alone.
import { subscribe } from 'valtio';
import { presenceState } from '../presence';
import { friendState } from './state';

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

function build(): SocialSnapshot {
  const friends = new Map(friendState.friends.map((friend) => [friend.otherUserId, friend.details.name || friend.details.username]));
  return {
    conversations: friendState.conversations.map((entry) => ({
      peerId: entry.otherUserId,
      name: entry.otherUser.name,
      username: entry.otherUser.username,
      avatarUrl: entry.otherUser.avatarUrl,
      isOnline: entry.otherUser.isOnline,
      lastMessageAt: entry.lastMessageAt,
      lastMessageContent: entry.lastMessageContent,
      lastMessageAuthorId: entry.lastMessageAuthorId,
    })),
    conversationsLoading: friendState.conversationsLoading,
    friendsLoaded: friendState.friendsLoaded,
    pendingRequests: friendState.pendingRequests.length,
    presence: presenceState.presenceMap,
    friendName: (userId) => friends.get(userId) || null,
  };
}

let current: SocialSnapshot | null = null;

export function socialSnapshot(): SocialSnapshot {
  current ??= build();
  return current;
}

export function subscribeSocial(listener: () => void): () => void {
  const changed = () => {
    current = null;
    listener();
  };
  const stopFriends = subscribe(friendState, changed);
  const stopPresence = subscribe(presenceState, changed);
  return () => {
    stopFriends();
    stopPresence();
  };
}
