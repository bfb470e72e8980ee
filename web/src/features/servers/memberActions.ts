// Member pages of the current server, the member-list window over the gateway, and the moderation
// calls. Actions answer result records; ban and unban throw, for the moderation dialogs.
import { ref } from 'valtio';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import type { Member } from '../../lib/records/types';
import { socketService } from '../../realtime/socketService';
import { serverStoreState as state } from './state';
import { text, type Raw } from '../../lib/guards';
import { errorText, type Result } from '../../lib/result';
import { memberPageAnswerSchema } from '../../lib/records/answerSchemas';

const logger = createLogger('memberActions');

const PAGE_SIZE = 10;
const SOCKET_PAGE_SIZE = 100;

export function toMember(raw: Raw): Member {
  const id = text(raw.id) || text(raw.userId);
  const member = {
    ...raw,
    id,
    userId: id,
    customRoleIds: Array.isArray(raw.customRoleIds) ? raw.customRoleIds : [],
    roles: Array.isArray(raw.roles) ? raw.roles : [],
  } as Member;
  if ('serverAvatar' in raw) member.serverAvatar = text(raw.serverAvatar) || null;
  return member;
}

function setMembers(list: Member[]): void {
  state.serverMembers = ref(list);
  state.filteredMembers = list;
}

export async function fetchServerMembers(serverId: string, page = 1, search = ''): Promise<Result> {
  const wanted = search !== state.memberSearch ? 1 : page;
  state.isLoadingMembers = true;
  state.memberSearch = search;
  state.currentPage = wanted;
  // A later request for another server, search or page makes this answer stale.
  const stale = () =>
    state.currentServer?.id !== serverId ||
    state.memberSearch !== search ||
    state.currentPage !== wanted;
  try {
    const query = new URLSearchParams({
      page: String(wanted),
      limit: String(PAGE_SIZE),
      search,
    });
    const answer = await apiFetch(
      `${API_ENDPOINTS.SERVER_MEMBERS_CACHED}/${pathSegment(serverId)}/members?${query}`,
      { schema: memberPageAnswerSchema },
    );
    if (answer.success !== true) throw new Error(answer.message || 'API returned error');
    if (stale()) return { success: false, error: 'Superseded' };
    const members = (answer.data?.members ?? []).map(toMember);
    setMembers(wanted === 1 ? members : [...state.serverMembers, ...members]);
    const pagination = answer.data?.pagination ?? {};
    state.totalMembers = pagination.total ?? members.length;
    state.hasMoreMembers = pagination.hasNext === true;
    state.membersPagination = {
      currentPage: pagination.page ?? wanted,
      totalPages: pagination.totalPages ?? 1,
      total: state.totalMembers,
      hasMore: state.hasMoreMembers,
    };
    return { success: true };
  } catch (error) {
    logger.error(`Failed to fetch members of ${serverId}:`, error);
    const message = errorText(error, 'API returned error');
    if (!stale()) state.error = message;
    return { success: false, error: message };
  } finally {
    if (!stale()) state.isLoadingMembers = false;
  }
}

export function loadMoreMembers(): Promise<Result> {
  const serverId = state.currentServer?.id;
  if (!serverId || !state.hasMoreMembers) return Promise.resolve({ success: false });
  return fetchServerMembers(serverId, state.currentPage + 1, state.memberSearch);
}

export function searchMembers(search: string): Promise<Result> {
  const serverId = state.currentServer?.id;
  if (!serverId) return Promise.resolve({ success: false, error: 'No server selected' });
  return fetchServerMembers(serverId, 1, search);
}

export function setMemberSearch(search: string): Promise<Result> {
  if (!state.currentServer) {
    state.memberSearch = search;
    return Promise.resolve({ success: true });
  }
  return searchMembers(search);
}

export const clearMemberSearch = () => searchMembers('');

export function clearMembers(): void {
  setMembers([]);
  state.totalMembers = 0;
  state.onlineCount = 0;
  state.currentPage = 1;
  state.hasMoreMembers = false;
}

export function requestServerMembersViaSocket(serverId: string, offset = 0, onlineOnly = false) {
  state.isLoadingMembers = true;
  return socketService.requestServerMembers(serverId, offset, SOCKET_PAGE_SIZE, onlineOnly);
}

export function requestMemberList(serverId: string, start: number, end: number): boolean {
  state.isLoadingMemberList = true;
  return socketService.requestMemberList(serverId, start, end);
}

export function subscribeMemberRange(serverId: string, start: number, end: number): boolean {
  return socketService.subscribeMemberRange(serverId, start, end);
}

export function unsubscribeMemberList(serverId: string): boolean {
  return socketService.unsubscribeMemberList(serverId);
}

export function setMemberListRange(serverId: string, start: number, end: number): void {
  state.memberListRange = { ...state.memberListRange, [serverId]: { start, end } };
}

export function clearMemberList(): void {
  state.memberListItems = ref([]);
  state.memberListTotalItems = 0;
  state.memberListGroups = [];
  const serverId = state.currentServer?.id;
  if (serverId) setMemberListRange(serverId, 0, 0);
}

function dropMember(userId: string): void {
  setMembers(state.serverMembers.filter((member) => member.userId !== userId));
}

export async function kickMember(serverId: string, userId: string): Promise<Result & { message?: string }> {
  if (!serverId || !userId) return { success: false, error: 'Missing server or member ID' };
  try {
    await apiFetch(API_ENDPOINTS.REMOVE_MEMBER, {
      method: 'POST',
      body: { server_id: serverId, user_id: userId },
    });
    dropMember(userId);
    return { success: true, message: 'Member removed successfully' };
  } catch (error) {
    return { success: false, error: errorText(error, 'Failed to remove member') };
  }
}

export async function banUserFromServer(serverId: string, userId: string) {
  if (!serverId || !userId) throw new Error('Missing server or user ID');
  try {
    await apiFetch(API_ENDPOINTS.BAN_MEMBER, {
      method: 'POST',
      body: { server_id: serverId, user_id: userId },
    });
  } catch (error) {
    logger.error(`Failed to ban ${userId}:`, error);
    throw error;
  }
  dropMember(userId);
  return { success: true, message: 'User banned successfully' };
}

export async function unbanUserFromServer(serverId: string, userId: string) {
  if (!serverId || !userId) throw new Error('Missing server or user ID');
  try {
    await apiFetch(API_ENDPOINTS.UNBAN_MEMBER, {
      method: 'POST',
      body: { server_id: serverId, user_id: userId },
    });
  } catch (error) {
    logger.error(`Failed to unban ${userId}:`, error);
    throw error;
  }
  return { success: true, message: 'User unbanned successfully' };
}

export const memberActions = {
  fetchServerMembers,
  loadMoreMembers,
  searchMembers,
  setMemberSearch,
  clearMemberSearch,
  clearMembers,
  requestServerMembersViaSocket,
  requestMemberList,
  subscribeMemberRange,
  unsubscribeMemberList,
  clearMemberList,
  kickMember,
  banUserFromServer,
  unbanUserFromServer,
};
