// The realtime processors of the social stores: friend changes and user changes.
import { isRecord, text, type Raw } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import type { User } from '../../lib/records/types';
import type { RouterContext } from '../../realtime/eventRouter';
import type { ProcessorTable } from '../../realtime/processors';
import { authState, sessionRevokedProc, updateUserProfile } from '../auth';
import { applyDmConversationDeletion } from './conversations';
import { updateNoteFromEvent } from './notes';
import { toFriendship, toRequest, type BlockedUser } from './records';
import { friendState, pendingNonces } from './state';

const logger = createLogger('friendProc');

export const USER_UPDATED_EVENT = 'userUpdated';

const payloadOf = (value: unknown): Raw => (isRecord(value) ? value : {});

function requestCreate(payload: Raw, userId: string): void {
  const id = text(payload.id);
  if (!id) return;
  if (text(payload.receiverId) === userId && !friendState.pendingRequests.some((entry) => entry.id === id)) {
    friendState.pendingRequests = [...friendState.pendingRequests, toRequest(payload, true)];
    friendState.pendingRequestsTotal += 1;
  } else if (text(payload.senderId) === userId && !friendState.sentRequests.some((entry) => entry.id === id)) {
    friendState.sentRequests = [...friendState.sentRequests, toRequest(payload, false)];
    friendState.sentRequestsTotal += 1;
  }
}

function requestGone(payload: Raw, userId: string, both: boolean): void {
  const id = text(payload.id);
  const leavePending = both || text(payload.receiverId) === userId;
  const leaveSent = both || text(payload.senderId) === userId;
  const before = friendState.pendingRequests.length;
  if (leavePending) friendState.pendingRequests = friendState.pendingRequests.filter((entry) => entry.id !== id);
  friendState.pendingRequestsTotal = Math.max(0, friendState.pendingRequestsTotal - (before - friendState.pendingRequests.length));
  const sentBefore = friendState.sentRequests.length;
  if (leaveSent) friendState.sentRequests = friendState.sentRequests.filter((entry) => entry.id !== id);
  friendState.sentRequestsTotal = Math.max(0, friendState.sentRequestsTotal - (sentBefore - friendState.sentRequests.length));
}

const involves = (payload: Raw, userId: string) => text(payload.userId) === userId || text(payload.friendId) === userId;

function friendAdd(payload: Raw, userId: string): void {
  if (!involves(payload, userId)) return;
  const other = text(payload.userId) === userId ? text(payload.friendId) : text(payload.userId);
  if (!other) return;
  if (payload.status === 'blocked') {
    const now = new Date().toISOString();
    const entry: BlockedUser = {
      id: text(payload.id) || other,
      userId: text(payload.userId),
      friendId: text(payload.friendId),
      status: 'blocked',
      blockedBy: text(payload.userId),
      createdAt: text(payload.createdAt) || now,
      updatedAt: text(payload.updatedAt) || now,
    };
    if (!friendState.blockedUsers.some((blocked) => blocked.id === entry.id)) friendState.blockedUsers = [...friendState.blockedUsers, entry];
    const parties = new Set([text(payload.userId), text(payload.friendId)]);
    friendState.friends = friendState.friends.filter((friend) => !parties.has(friend.otherUserId));
    return;
  }
  if (payload.status !== 'friends' || friendState.friends.some((friend) => friend.otherUserId === other)) return;
  const friendship = toFriendship({ ...payload, otherUserId: other, profile: payload.details }, userId);
  friendState.friends = [...friendState.friends, friendship];
  friendState.total += 1;
}

function friendRemove(payload: Raw, userId: string): void {
  const id = text(payload.id);
  if (payload.status === 'blocked') {
    friendState.blockedUsers = friendState.blockedUsers.filter((entry) => entry.id !== id);
    return;
  }
  const other = text(payload.userId) === userId ? text(payload.friendId) : text(payload.userId);
  const before = friendState.friends.length;
  friendState.friends = friendState.friends.filter(
    (friend) => friend.otherUserId !== other && friend.userId !== other && friend.friendId !== other,
  );
  friendState.total = Math.max(0, friendState.total - (before - friendState.friends.length));
  friendState.blockedUsers = friendState.blockedUsers.filter((entry) => entry.id !== id);
}

type Apply = (payload: Raw, userId: string, context: RouterContext) => void;

/** An own change's echo only takes its nonce; the change is already applied. */
function ownEchoFirst(name: string, apply: Apply) {
  return (value: unknown, context: RouterContext) => {
    const payload = payloadOf(value);
    if (pendingNonces.consume(text(payload.nonce) || null)) return;
    try {
      apply(payload, context.userId, context);
    } catch (error) {
      logger.error(`Error in ${name}:`, error);
    }
  };
}

export const friendProc: ProcessorTable = {
  FRIEND_REQUEST_CREATE: ownEchoFirst('FRIEND_REQUEST_CREATE', requestCreate),
  FRIEND_REQUEST_ACCEPT: ownEchoFirst('FRIEND_REQUEST_ACCEPT', (payload, userId) => requestGone(payload, userId, false)),
  FRIEND_REQUEST_DECLINE: ownEchoFirst('FRIEND_REQUEST_DECLINE', (payload, userId) => requestGone(payload, userId, true)),
  FRIEND_ADD: ownEchoFirst('FRIEND_ADD', friendAdd),
  FRIEND_REMOVE: ownEchoFirst('FRIEND_REMOVE', friendRemove),
  DM_CONVERSATION_DELETE: ownEchoFirst('DM_CONVERSATION_DELETE', (payload, _userId, context) => {
    const peer = text(payload.otherUserId);
    if (peer) applyDmConversationDeletion(peer, context.queryClient);
  }),
};

function userUpdate(value: unknown): void {
  const payload = payloadOf(value);
  const id = text(payload.id) || text(payload.userId);
  if (id && id === authState.user?.$id) {
    const { id: _id, $id: _own, userId: _user, ...fields } = payload;
    updateUserProfile(fields as Partial<User>);
  }
  window.dispatchEvent(new CustomEvent(USER_UPDATED_EVENT, { detail: payload }));
}

export const userProc: ProcessorTable = {
  USER_UPDATE: userUpdate,
  USER_NOTE_UPDATE: (value) => {
    const payload = payloadOf(value);
    const note = payload.note;
    updateNoteFromEvent(text(payload.id) || text(payload.user_id), typeof note === 'string' ? note : null);
  },
  ...sessionRevokedProc,
};
