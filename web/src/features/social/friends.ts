// Friend actions: lists, requests, removal and blocks. Changes are optimistic, undone on failure
// with the error kept; own changes carry a nonce so their realtime echo is recognised.
import { ApiError, apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { isRecord, text } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { makeNonce } from '../../lib/nonces';
import { pathSegment } from '../../lib/paths';
import { errorText, type Result } from '../../lib/result';
import { authState } from '../auth';
import { toBlocked, toFriendship, toRequest, type BlockedUser, type FriendRequest } from './records';
import { friendState, pendingNonces, type SearchUser } from './state';

const logger = createLogger('friendStore');

const NOT_SIGNED_IN = 'User not authenticated';
const ABORTED = 'Request aborted';

export interface DataResult<T> extends Result {
  data: T;
}

const inFlight: Partial<Record<'friends' | 'pending', AbortController>> = {};

/** Cancels the lists' requests in flight (a change of user). */
export function abortFriendRequests(): void {
  for (const key of ['friends', 'pending'] as const) {
    inFlight[key]?.abort();
    delete inFlight[key];
  }
}

function selfId(): string | null {
  return authState.user?.$id ?? null;
}

function refuse(): Result {
  friendState.error = NOT_SIGNED_IN;
  return { success: false, error: NOT_SIGNED_IN };
}

function failed(error: unknown, fallback: string): Result {
  const message = errorText(error, fallback);
  friendState.error = message;
  return { success: false, error: message };
}

const query = (params: Record<string, string | number>) =>
  Object.entries(params)
    .map(([key, value]) => `${key}=${encodeURIComponent(String(value))}`)
    .join('&');

const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const count = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

function begin(key: 'friends' | 'pending'): AbortController {
  inFlight[key]?.abort();
  const controller = new AbortController();
  inFlight[key] = controller;
  return controller;
}

function aborted(error: unknown, controller: AbortController): boolean {
  return controller.signal.aborted || (error instanceof DOMException && error.name === 'AbortError');
}

export async function getFriends(limit = 25, offset = 0): Promise<Result> {
  const self = selfId();
  if (!self) return refuse();
  const controller = begin('friends');
  friendState.isLoading = true;
  try {
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.FRIENDS_LIST}?${query({ limit, offset })}`, {
      signal: controller.signal,
    });
    if (selfId() !== self) return { success: false, error: ABORTED };
    const friends = list(answer.friends).map((entry) => toFriendship(entry, self));
    friendState.friends = offset === 0 ? friends : [...friendState.friends, ...friends];
    friendState.total = count(answer.total, friendState.friends.length);
    friendState.friendsLoaded = true;
    return { success: true };
  } catch (error) {
    if (aborted(error, controller)) return { success: false, error: ABORTED };
    return failed(error, 'Failed to fetch friends');
  } finally {
    if (inFlight.friends === controller) {
      delete inFlight.friends;
      friendState.isLoading = false;
    }
  }
}

async function getRequests(incoming: boolean, limit: number, offset: number): Promise<Result> {
  const self = selfId();
  if (!self) return refuse();
  const controller = incoming ? begin('pending') : new AbortController();
  try {
    const url = incoming ? API_ENDPOINTS.FRIENDS_REQUESTS : API_ENDPOINTS.FRIENDS_SENT_REQUESTS;
    const answer = await apiFetch<Record<string, unknown>>(`${url}?${query({ limit, offset })}`, { signal: controller.signal });
    if (selfId() !== self) return { success: false, error: ABORTED };
    const entries = incoming ? answer.requests : (answer.sent_requests ?? answer.requests);
    const requests = list(entries).map((entry) => toRequest(entry, incoming));
    if (incoming) {
      friendState.pendingRequests = offset === 0 ? requests : [...friendState.pendingRequests, ...requests];
      friendState.pendingRequestsTotal = count(answer.total, friendState.pendingRequests.length);
    } else {
      friendState.sentRequests = offset === 0 ? requests : [...friendState.sentRequests, ...requests];
      friendState.sentRequestsTotal = count(answer.total, friendState.sentRequests.length);
    }
    return { success: true };
  } catch (error) {
    if (aborted(error, controller)) return { success: false, error: ABORTED };
    return failed(error, incoming ? 'Failed to fetch friend requests' : 'Failed to fetch sent requests');
  } finally {
    if (incoming && inFlight.pending === controller) delete inFlight.pending;
  }
}

export const getPendingRequests = (limit = 25, offset = 0) => getRequests(true, limit, offset);
export const getSentRequests = (limit = 25, offset = 0) => getRequests(false, limit, offset);

export async function getBlockedUsers(limit = 25, offset = 0, search = ''): Promise<Result> {
  const self = selfId();
  if (!self) return refuse();
  try {
    const params: Record<string, string | number> = { limit, offset };
    if (search) params.query = search;
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.FRIENDS_BLOCKED_LIST}?${query(params)}`);
    if (selfId() !== self) return { success: false, error: ABORTED };
    if (answer.success === false) return failed(new Error(text(answer.message)), 'Failed to fetch blocked users');
    const blocked = list(answer.blockedUsers ?? answer.blocked_users ?? answer.blocked).map(toBlocked);
    friendState.blockedUsers = offset === 0 ? blocked : [...friendState.blockedUsers, ...blocked];
    friendState.blockedUsersTotal = count(answer.count ?? answer.total, friendState.blockedUsers.length);
    return { success: true };
  } catch (error) {
    return failed(error, 'Failed to fetch blocked users');
  }
}

export async function searchUsers(search: string, limit = 25, offset = 0): Promise<Result> {
  if (!selfId()) return refuse();
  try {
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.FRIENDS_SEARCH}?${query({ query: search, limit, offset })}`);
    friendState.searchResults = list(answer.users).filter(isRecord).map(
      (user): SearchUser => ({ id: text(user.id), name: text(user.name), username: text(user.username), avatarUrl: text(user.avatarUrl) }),
    );
    friendState.searchTotal = count(answer.total, friendState.searchResults.length);
    return { success: true };
  } catch (error) {
    return failed(error, 'Failed to search users');
  }
}

const post = (url: string, body: Record<string, unknown>) => apiFetch<Record<string, unknown>>(url, { method: 'POST', body, retries: 0 });

/** The text of a failed request: the body's `message`, else its `error`, else the fallback. */
function bodyText(error: unknown, fallback: string, key: 'message' | 'error' = 'message'): string {
  const body = error instanceof ApiError && isRecord(error.body) ? error.body : null;
  const first = body ? text(body[key]) : '';
  const second = body ? text(body[key === 'message' ? 'error' : 'message']) : '';
  return first || second || (error instanceof ApiError ? fallback : errorText(error, fallback));
}

function undone(error: string): Result {
  friendState.error = error;
  return { success: false, error };
}

export async function sendFriendRequest(userId: string, message = ''): Promise<Result> {
  const self = selfId();
  if (!self) return refuse();
  const nonce = makeNonce();
  const local: FriendRequest = {
    id: nonce,
    senderId: self,
    receiverId: userId,
    status: 'pending',
    message,
    createdAt: new Date().toISOString(),
    updatedAt: new Date().toISOString(),
  };
  pendingNonces.add(nonce);
  friendState.sentRequests = [...friendState.sentRequests, local];
  const drop = () => {
    pendingNonces.remove(nonce);
    friendState.sentRequests = friendState.sentRequests.filter((request) => request.id !== nonce);
  };
  try {
    const answer = await post(API_ENDPOINTS.FRIENDS_ADD, { friendId: userId, message, nonce });
    if (answer.success === false) {
      drop();
      return undone(text(answer.message) || text(answer.error) || 'Failed to send friend request');
    }
    const request = isRecord(answer.request) ? answer.request : null;
    if (request) {
      friendState.sentRequests = friendState.sentRequests.map((entry) =>
        entry.id === nonce ? { ...entry, id: text(request.id) || nonce, createdAt: text(request.createdAt) || entry.createdAt } : entry,
      );
    } else {
      // Answered by a friendship (the peer had asked first): the request is gone.
      friendState.sentRequests = friendState.sentRequests.filter((entry) => entry.id !== nonce);
    }
    return { success: true };
  } catch (error) {
    drop();
    return undone(bodyText(error, 'Failed to send friend request'));
  }
}

async function answerRequest(senderUserId: string, accept: boolean): Promise<Result> {
  if (!selfId()) return refuse();
  const nonce = makeNonce();
  const removed = friendState.pendingRequests.filter((request) => request.senderId === senderUserId);
  pendingNonces.add(nonce);
  friendState.pendingRequests = friendState.pendingRequests.filter((request) => request.senderId !== senderUserId);
  friendState.pendingRequestsTotal = Math.max(0, friendState.pendingRequestsTotal - removed.length);
  const putBack = (error: string) => {
    pendingNonces.remove(nonce);
    friendState.pendingRequests = [...friendState.pendingRequests, ...removed];
    friendState.pendingRequestsTotal += removed.length;
    return undone(error);
  };
  const fallback = accept ? 'Failed to accept friend request' : 'Failed to reject friend request';
  try {
    const url = accept ? API_ENDPOINTS.FRIENDS_REQUESTS_ACCEPT : API_ENDPOINTS.FRIENDS_REQUESTS_REJECT;
    const answer = await post(url, { senderId: senderUserId, nonce });
    if (answer.success === false) return putBack(text(accept ? answer.message : answer.error) || fallback);
  } catch (error) {
    return putBack(bodyText(error, fallback, accept ? 'message' : 'error'));
  }
  if (accept) await getFriends();
  return { success: true };
}

export const acceptFriendRequest = (senderUserId: string) => answerRequest(senderUserId, true);
export const rejectFriendRequest = (senderUserId: string) => answerRequest(senderUserId, false);

export async function cancelFriendRequest(receiverId: string): Promise<Result> {
  if (!selfId()) return refuse();
  const removed = friendState.sentRequests.filter((request) => request.receiverId === receiverId);
  friendState.sentRequests = friendState.sentRequests.filter((request) => request.receiverId !== receiverId);
  try {
    await post(API_ENDPOINTS.FRIENDS_REQUESTS_CANCEL, { receiverId });
    return { success: true };
  } catch (error) {
    friendState.sentRequests = [...friendState.sentRequests, ...removed];
    return undone(bodyText(error, 'Failed to cancel friend request'));
  }
}

export async function removeFriend(userId: string): Promise<Result> {
  if (!selfId()) return refuse();
  const nonce = makeNonce();
  const removed = friendState.friends.filter((friend) => friend.otherUserId === userId);
  pendingNonces.add(nonce);
  friendState.friends = friendState.friends.filter((friend) => friend.otherUserId !== userId);
  try {
    await post(API_ENDPOINTS.FRIENDS_REMOVE, { friendId: userId, nonce });
    return { success: true };
  } catch (error) {
    pendingNonces.remove(nonce);
    friendState.friends = [...friendState.friends, ...removed];
    return undone(bodyText(error, 'Failed to remove friend'));
  }
}

export async function blockUser(userId: string): Promise<Result> {
  const self = selfId();
  if (!self) return refuse();
  const removed = friendState.friends.filter((friend) => friend.otherUserId === userId);
  const now = new Date().toISOString();
  const entry: BlockedUser = { id: userId, friendId: userId, userId: self, blockedBy: self, status: 'blocked', createdAt: now, updatedAt: now };
  friendState.friends = friendState.friends.filter((friend) => friend.otherUserId !== userId);
  if (!friendState.blockedUsers.some((blocked) => blocked.id === userId)) friendState.blockedUsers = [...friendState.blockedUsers, entry];
  try {
    await post(API_ENDPOINTS.FRIENDS_BLOCK, { userId });
    return { success: true };
  } catch (error) {
    friendState.blockedUsers = friendState.blockedUsers.filter((blocked) => blocked !== entry && blocked.id !== userId);
    friendState.friends = [...friendState.friends, ...removed];
    return undone(bodyText(error, 'Failed to block user'));
  }
}

export async function unblockUser(userId: string): Promise<Result> {
  if (!selfId()) return refuse();
  const removed = friendState.blockedUsers.filter((entry) => entry.id === userId || entry.friendId === userId);
  friendState.blockedUsers = friendState.blockedUsers.filter((entry) => entry.id !== userId && entry.friendId !== userId);
  try {
    await post(API_ENDPOINTS.FRIENDS_UNBLOCK, { userId });
    return { success: true };
  } catch (error) {
    friendState.blockedUsers = [...friendState.blockedUsers, ...removed];
    return undone(bodyText(error, 'Failed to unblock user'));
  }
}

export async function initializeFriendsData(): Promise<Result> {
  try {
    const results = await Promise.all([getFriends(), getPendingRequests(), getSentRequests(), getBlockedUsers()]);
    return results.every((result) => result.success) ? { success: true } : { success: false, error: 'Failed to load some friend data' };
  } catch (error) {
    logger.error('Failed to initialize friend data:', error);
    return { success: false, error: 'Failed to initialize friend data' };
  }
}

export async function loadAllRelationships(): Promise<Result> {
  friendState.friends = [];
  friendState.pendingRequests = [];
  friendState.sentRequests = [];
  friendState.blockedUsers = [];
  const results = await Promise.allSettled([getFriends(25), getPendingRequests(25), getSentRequests(25), getBlockedUsers(25)]);
  return results.some((result) => result.status === 'rejected')
    ? { success: false, error: 'Failed to load some relationship data' }
    : { success: true };
}

export type FriendshipStatus = 'friends' | 'self' | 'pending' | 'sent' | 'blocked' | 'blocked_by' | 'none';

export async function getFriendshipStatus(userId: string): Promise<FriendshipStatus | string> {
  const self = selfId();
  if (!self) return 'none';
  if (userId === self) return 'self';
  try {
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.FRIENDS_STATUS}/${pathSegment(userId)}`);
    return text(answer.status) || 'none';
  } catch (error) {
    logger.warn('Failed to get friendship status:', error);
    return 'none';
  }
}

async function mutual(url: string, field: string, fallback: string): Promise<DataResult<Record<string, unknown>[]>> {
  if (!selfId()) return { success: false, error: NOT_SIGNED_IN, data: [] };
  try {
    const answer = await apiFetch<Record<string, unknown>>(url);
    return { success: true, data: list(answer[field]).filter(isRecord) };
  } catch (error) {
    logger.warn(`${fallback}:`, error);
    return { success: false, error: fallback, data: [] };
  }
}

export const getMutualFriends = (userId: string) =>
  mutual(`${API_ENDPOINTS.FRIENDS_MUTUAL}/${pathSegment(userId)}`, 'mutual_friends', 'Failed to get mutual friends');
export const getMutualServers = (userId: string) =>
  mutual(`${API_ENDPOINTS.FRIENDS_MUTUAL_SERVERS}/${pathSegment(userId)}`, 'mutual_servers', 'Failed to get mutual servers');
