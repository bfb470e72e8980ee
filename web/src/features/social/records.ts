// The social records as the stores keep them, read from the platform's answers and events.
import { isRecord, text, type Raw } from '../../lib/guards';

export interface FriendDetails {
  name: string;
  username: string;
  avatarUrl: string;
  isOnline: boolean;
  lastSeen: string;
  bio: string;
  customStatus: string;
}

export interface Friendship {
  id: string;
  userId: string;
  friendId: string;
  otherUserId: string;
  status: 'friends';
  createdAt: string;
  updatedAt: string;
  details: FriendDetails;
}

export interface PartyDetails {
  name: string;
  username: string;
  avatarUrl: string;
}

export interface FriendRequest {
  id: string;
  senderId: string;
  receiverId: string;
  status: 'pending';
  message: string;
  createdAt: string;
  updatedAt: string;
  senderDetails?: PartyDetails;
  receiverDetails?: PartyDetails;
}

export interface BlockedUser {
  id: string;
  name?: string;
  username?: string;
  avatarUrl?: string;
  blockedAt?: string;
  userId?: string;
  friendId?: string;
  status?: 'blocked';
  blockedBy?: string;
  createdAt?: string;
  updatedAt?: string;
}

export interface DmConversation {
  id: string;
  otherUserId: string;
  otherUser: { id: string; name: string; username: string; avatarUrl: string; isOnline: boolean };
  lastMessageAt: string | null;
  lastMessageId: string | null;
  lastMessageContent: string;
  lastMessageAuthorId: string | null;
}

const raw = (value: unknown): Raw => (isRecord(value) ? value : {});

export function toFriendship(value: unknown, selfId: string): Friendship {
  const entry = raw(value);
  const source = isRecord(entry.profile) ? entry.profile : isRecord(entry.details) ? entry.details : entry;
  const other = text(entry.otherUserId) || text(entry.friendId) || text(entry.userId);
  return {
    id: text(entry.id),
    userId: text(entry.userId) || selfId,
    friendId: other,
    otherUserId: other,
    status: 'friends',
    createdAt: text(entry.createdAt),
    updatedAt: text(entry.updatedAt),
    details: {
      name: text(source.name),
      username: text(source.username),
      avatarUrl: text(source.avatarUrl),
      isOnline: source.isOnline === true,
      lastSeen: text(source.lastSeen),
      bio: text(source.bio),
      customStatus: text(source.customStatus),
    },
  };
}

function party(entry: Raw, side: 'sender' | 'receiver'): PartyDetails {
  const nested = isRecord(entry[side]) ? entry[side] : null;
  const field = (key: string) => text(nested ? nested[key] : entry[`${side}${key[0]!.toUpperCase()}${key.slice(1)}`]);
  return {
    name: field('name') || 'Unknown User',
    username: field('username') || 'unknown',
    avatarUrl: field('avatarUrl'),
  };
}

export function toRequest(value: unknown, incoming: boolean): FriendRequest {
  const entry = raw(value);
  const request: FriendRequest = {
    id: text(entry.id),
    senderId: text(entry.senderId),
    receiverId: text(entry.receiverId),
    status: 'pending',
    message: text(entry.message),
    createdAt: text(entry.createdAt),
    updatedAt: text(entry.updatedAt),
  };
  if (incoming) request.senderDetails = party(entry, 'sender');
  else request.receiverDetails = party(entry, 'receiver');
  return request;
}

export function toBlocked(value: unknown): BlockedUser {
  const entry = raw(value);
  return {
    id: text(entry.id),
    name: text(entry.name),
    username: text(entry.username),
    avatarUrl: text(entry.avatarUrl),
    blockedAt: text(entry.blockedAt),
  };
}

export function toConversation(value: unknown): DmConversation {
  const entry = raw(value);
  const other = raw(entry.otherUser);
  const peer = text(entry.otherUserId) || text(entry.id) || text(other.id);
  return {
    id: peer,
    otherUserId: peer,
    otherUser: {
      id: text(other.id) || peer,
      name: text(other.name) || 'Unknown User',
      username: text(other.username),
      avatarUrl: text(other.avatar) || text(other.avatarUrl),
      isOnline: other.isOnline === true,
    },
    lastMessageAt: text(entry.lastMessageAt) || null,
    lastMessageId: text(entry.lastMessageId) || null,
    lastMessageContent: text(entry.lastMessageContent),
    lastMessageAuthorId: text(entry.lastMessageAuthorId) || null,
  };
}
