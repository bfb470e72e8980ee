import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerSession } from '../../lib/api/apiFetch';
import type { User } from '../../lib/records/types';
import { authState } from '../auth';
import { tokenFor } from '../auth/testKit';
import { getPresence, resetPresence } from '../presence';
import { getConversations, previewOf, updateConversationLastMessage } from './conversations';
import { acceptFriendRequest, blockUser, getBlockedUsers, sendFriendRequest } from './friends';
import { saveUserNote, loadNotes, userNoteState } from './notes';
import { fetchFriendPresences } from './presences';
import { friendProc, userProc } from './processors';
import { fetchUserProfile, PROFILE_TTL_MS } from './profiles';
import { resetSocialState } from './reset';
import { friendState, pendingNonces } from './state';
import { socialSnapshot } from './view';

const ME = 'u-me';
const ctx = { userId: ME, queryClient: null };

type Answer = { status?: number; body: unknown } | ((url: URL, init: RequestInit) => { status?: number; body: unknown });

let routes: Record<string, Answer>;
let requests: { method: string; path: string; body: unknown }[];

beforeEach(() => {
  vi.useFakeTimers();
  routes = {};
  requests = [];
  authState.user = { id: ME, $id: ME, name: 'Me', username: 'me' } as User;
  authState.jwt = tokenFor(3600);
  registerSession({ getJWT: () => authState.jwt, refreshAccessToken: () => null });
  vi.stubGlobal('fetch', async (input: string, init: RequestInit = {}) => {
    const url = new URL(input);
    const method = init.method ?? 'GET';
    requests.push({ method, path: url.pathname + url.search, body: init.body ? JSON.parse(String(init.body)) : null });
    const found = routes[`${method} ${url.pathname}`];
    const answer = typeof found === 'function' ? found(url, init) : (found ?? { status: 404, body: { message: 'missing' } });
    return new Response(JSON.stringify(answer.body), { status: answer.status ?? 200, headers: { 'Content-Type': 'application/json' } });
  });
});

afterEach(() => {
  resetSocialState();
  resetPresence();
  authState.user = null;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('friend requests', () => {
  it('an accept removes the request at once and its own echo changes nothing', async () => {
    friendProc.FRIEND_REQUEST_CREATE!({ id: 'r1', senderId: 'u2', receiverId: ME, sender: { name: 'Bo', username: 'bo' } }, ctx);
    expect(friendState.pendingRequests[0]?.senderDetails).toEqual({ name: 'Bo', username: 'bo', avatarUrl: '' });
    friendProc.FRIEND_REQUEST_CREATE!({ id: 'r1', senderId: 'u2', receiverId: ME }, ctx);
    expect(friendState.pendingRequests).toHaveLength(1);
    let nonce = '';
    routes['POST /friends/requests/accept'] = (_url, init) => {
      nonce = JSON.parse(String(init.body)).nonce;
      return { body: { success: true } };
    };
    routes['GET /friends/list'] = { body: { friends: [{ id: 'f1', userId: 'u2', friendId: 'u2', profile: { name: 'Bo' } }], total: 1 } };
    const accepted = acceptFriendRequest('u2');
    expect(friendState.pendingRequests).toEqual([]);
    expect(await accepted).toEqual({ success: true });
    expect(pendingNonces.has(nonce)).toBe(true);
    friendProc.FRIEND_REQUEST_CREATE!({ id: 'r1', senderId: 'u2', receiverId: ME, nonce }, ctx);
    expect(friendState.pendingRequests).toEqual([]);
    expect(friendState.friends.map((friend) => [friend.otherUserId, friend.details.name])).toEqual([['u2', 'Bo']]);
  });

  it('a refused request is taken back with the server\'s text', async () => {
    routes['POST /friends/add'] = { status: 403, body: { success: false, message: 'You cannot send a friend request to this user' } };
    const sent = sendFriendRequest('u3');
    expect(friendState.sentRequests.map((r) => r.receiverId)).toEqual(['u3']);
    expect(await sent).toEqual({ success: false, error: 'You cannot send a friend request to this user' });
    expect(friendState.sentRequests).toEqual([]);
    expect(friendState.error).toBe('You cannot send a friend request to this user');
  });

  it('a failed block puts the friendship back', async () => {
    friendProc.FRIEND_ADD!({ id: 'f1', userId: ME, friendId: 'u2', status: 'friends', details: { name: 'Bo' } }, ctx);
    friendProc.FRIEND_ADD!({ id: 'f1', userId: ME, friendId: 'u2', status: 'friends' }, ctx);
    expect(friendState.friends).toHaveLength(1);
    routes['POST /friends/block'] = { status: 500, body: {} };
    const blocked = blockUser('u2');
    expect([friendState.friends.length, friendState.blockedUsers.length]).toEqual([0, 1]);
    expect((await blocked).success).toBe(false);
    expect([friendState.friends.length, friendState.blockedUsers.length]).toEqual([1, 0]);
  });

  it('asks nothing without a signed-in user', async () => {
    authState.user = null;
    expect(await getBlockedUsers()).toEqual({ success: false, error: 'User not authenticated' });
    expect(requests).toEqual([]);
  });
});

describe('conversations', () => {
  it.each([
    ['text first', { id: 'm', content: ' ', contentPreview: 'hi' }, 'hi'],
    ['a missed call', { id: 'm', messageType: 'call', callData: { status: 'unanswered' } }, 'Missed voice call'],
    ['a call with its length', { id: 'm', messageType: 'call', callData: { duration: 75 } }, 'Voice call — 1m 15s'],
    ['two files', { id: 'm', attachments: [{}, {}] as never }, '2 attachments'],
    ['a GIF', { id: 'm', attachments: [{ contentType: 'image/gif' }] as never }, 'GIF'],
    ['a named file', { id: 'm', attachments: [{ fileType: 'application/pdf', filename: 'a.pdf' }] as never }, 'a.pdf'],
  ])('previews %s', (_, message, preview) => {
    expect(previewOf(message)).toBe(preview);
  });

  it('a new peer without a sender name shows "User" until the profile arrives, then moves to the top', async () => {
    routes['GET /get_profile/u9'] = { body: { id: 'u9', name: 'Nia', username: 'nia' } };
    updateConversationLastMessage('u8', { id: 'a', content: 'one', senderName: 'Ola' });
    updateConversationLastMessage('u9', { id: 'b', content: 'two' });
    expect(friendState.conversations.map((c) => [c.otherUserId, c.otherUser.name])).toEqual([['u9', 'User'], ['u8', 'Ola']]);
    await vi.waitFor(() => expect(friendState.conversations[0]?.otherUser.name).toBe('Nia'));
    updateConversationLastMessage('u8', { id: 'c', content: 'three', authorId: ME });
    expect(friendState.conversations.map((c) => [c.otherUserId, c.lastMessageContent, c.lastMessageAuthorId])).toEqual([
      ['u8', 'three', ME],
      ['u9', 'two', null],
    ]);
  });

  it('a first page of 20 of 20 has no more pages', async () => {
    const conversations = Array.from({ length: 20 }, (_, i) => ({ otherUserId: `p${i}`, otherUser: { name: `P${i}` } }));
    routes['GET /api/dm/conversations'] = { body: { conversations, page: 1, limit: 20, total: 20 } };
    expect(await getConversations()).toEqual({ success: true });
    expect(friendState.conversationsPagination).toEqual({ page: 1, limit: 20, total: 20, hasMore: false });
  });
});

describe('profiles, presences and notes', () => {
  it('shares one request per key and fetches again after a minute', async () => {
    routes['GET /get_profile'] = { body: { user: { id: 'u2', name: 'Bo' }, serverMember: { nickname: 'B', serverTag: '' } } };
    const [a, b] = await Promise.all([fetchUserProfile('u2', 's1'), fetchUserProfile('u2', 's1')]);
    expect(a).toBe(b);
    expect(a).toMatchObject({ id: 'u2', name: 'Bo', nickname: 'B' });
    expect(a).not.toHaveProperty('serverTag');
    expect(requests).toHaveLength(1);
    vi.advanceTimersByTime(PROFILE_TTL_MS + 1000);
    await fetchUserProfile('u2', 's1');
    expect(requests).toHaveLength(2);
  });

  it('friends\' presence arrives as one batch, online for online, idle and dnd', async () => {
    routes['GET /friends/list'] = {
      body: { friends: [{ userId: 'u2', statusType: 'dnd', statusText: '' }, { userId: 'u3' }, { name: 'no id' }] },
    };
    await fetchFriendPresences();
    expect(getPresence('u2')).toEqual({ userId: 'u2', isOnline: true, statusType: 'dnd' });
    expect(getPresence('u3')).toEqual({ userId: 'u3', isOnline: false, statusType: 'offline' });
  });

  it('a note of three blanks is sent as null and removes the entry', async () => {
    loadNotes({ u2: 'chess' });
    routes['PUT /api/users/notes/u2'] = { body: { success: true } };
    await saveUserNote('u2', '   ');
    expect(requests.at(-1)?.body).toEqual({ note: null });
    expect(userNoteState.notes).toEqual({});
    userProc.USER_NOTE_UPDATE!({ user_id: 'u3', note: 'go' }, ctx);
    expect(userNoteState.notes).toEqual({ u3: 'go' });
  });

  it('a reset leaves nothing of the previous user', async () => {
    friendProc.FRIEND_ADD!({ id: 'f1', userId: ME, friendId: 'u2', status: 'friends' }, ctx);
    updateConversationLastMessage('u8', { id: 'a', content: 'one', senderName: 'Ola' });
    loadNotes({ u2: 'x' });
    expect(socialSnapshot().conversations.map((row) => row.name)).toEqual(['Ola']);
    resetSocialState();
    expect([friendState.friends, friendState.conversations, userNoteState.notes]).toEqual([[], [], {}]);
    // Nothing listened while the reset ran: the frame's record still follows it.
    expect(socialSnapshot().conversations).toEqual([]);
    expect(socialSnapshot().friendName('u2')).toBeNull();
  });
});
