// Member lists are replaced whole on every change and kept out of the proxy (ref), so a change
// to a 10,000-member list does not build a proxy per member.
// Realtime processors of member pages, the member-list window and presence in that window. They
// apply only to the current server, log their failures and never throw.
import { ref } from 'valtio';
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import {
  OFFLINE_GROUP_ID,
  ONLINE_GROUP_ID,
  type Member,
  type MemberListHeading,
  type MemberListItem,
  type MemberListMember,
} from '../../lib/records/types';
import type { Processor, RouterContext } from '../../realtime/eventRouter';
import type { ProcessorTable } from '../../realtime/processors';
import { serverStoreState as state } from './state';
import { requestMemberList, requestServerMembersViaSocket, toMember } from './memberActions';
import { ports } from './ports';
import { isRecord, text, type Raw } from '../../lib/guards';

const logger = createLogger('MemberProc');

export const REFRESH_DELAY_MS = 500;
let refreshTimer: TimerHandle | undefined;

const STATUS_FIELDS = ['statusType', 'statusText', 'statusEmoji'] as const;

function guarded(event: string, handler: (payload: Raw, ctx: RouterContext) => void): Processor {
  return (payload, ctx) => {
    try {
      handler(isRecord(payload) ? payload : {}, ctx);
    } catch (error) {
      logger.error(`${event} error:`, error);
    }
  };
}

const isCurrent = (serverId: string) => serverId !== '' && state.currentServer?.id === serverId;

function membersChunk(payload: Raw): void {
  const serverId = text(payload.serverId);
  if (payload.error || !serverId) {
    logger.warn('SERVER_MEMBERS_CHUNK without members:', payload.error ?? 'no server id');
    state.isLoadingMembers = false;
    return;
  }
  if (!isCurrent(serverId)) return;
  const known = new Set(state.serverMembers.map((member) => member.userId));
  const added: Member[] = [];
  for (const raw of Array.isArray(payload.members) ? payload.members : []) {
    if (!isRecord(raw)) continue;
    const { nickname: _n, serverAvatar: _a, ...fields } = raw;
    const member = toMember(fields);
    if (member.userId && !known.has(member.userId)) {
      known.add(member.userId);
      added.push(member);
    }
  }
  if (added.length > 0) {
    state.serverMembers = ref([...state.serverMembers, ...added]);
    state.filteredMembers = state.serverMembers;
  }
  const total = typeof payload.total === 'number' ? payload.total : 0;
  if (payload.onlineOnly === true) {
    state.onlineCount = total;
    requestServerMembersViaSocket(serverId, 0);
  } else {
    state.totalMembers = total;
    state.hasMoreMembers = payload.hasMore === true;
  }
  state.isLoadingMembers = false;
}

function memberListData(payload: Raw): void {
  if (payload.error) {
    logger.warn('MEMBER_LIST_DATA error:', payload.error);
    state.isLoadingMemberList = false;
    return;
  }
  if (!isCurrent(text(payload.serverId))) return;
  state.memberListItems = ref(Array.isArray(payload.items) ? (payload.items as MemberListItem[]) : []);
  state.memberListTotalItems = typeof payload.totalItems === 'number' ? payload.totalItems : 0;
  state.memberListGroups = Array.isArray(payload.groups)
    ? (payload.groups as MemberListHeading[])
    : [];
  if (typeof payload.memberCount === 'number') state.totalMembers = payload.memberCount;
  if (typeof payload.onlineCount === 'number') state.onlineCount = payload.onlineCount;
  state.isLoadingMemberList = false;
}

function scheduleRefresh(serverId: string): void {
  clock.clearTimeout(refreshTimer);
  refreshTimer = clock.setTimeout(() => {
    refreshTimer = undefined;
    if (!isCurrent(serverId)) return;
    const range = state.memberListRange[serverId] ?? { start: 0, end: 0 };
    requestMemberList(serverId, range.start, range.end === 0 ? 99 : range.end);
  }, REFRESH_DELAY_MS);
}

function memberListUpdate(payload: Raw): void {
  const serverId = text(payload.serverId);
  if (!isCurrent(serverId) || !isRecord(payload.member)) return;
  const fields = payload.member;
  const id = text(fields.id);
  if (!id) return;
  switch (payload.type) {
    case 'add': {
      if (!state.serverMembers.some((member) => member.userId === id)) {
        const member = toMember({
          ...fields,
          name: text(fields.name) || 'Unknown',
          isOnline: typeof fields.isOnline === 'boolean' ? fields.isOnline : true,
        });
        state.serverMembers = ref([...state.serverMembers, member]);
        state.filteredMembers = state.serverMembers;
        state.totalMembers += 1;
      }
      scheduleRefresh(serverId);
      return;
    }
    case 'remove':
      if (state.serverMembers.some((member) => member.userId === id)) {
        state.serverMembers = ref(state.serverMembers.filter((member) => member.userId !== id));
        state.filteredMembers = state.serverMembers;
        state.totalMembers = Math.max(0, state.totalMembers - 1);
      }
      scheduleRefresh(serverId);
      return;
    case 'update': {
      const changes: Raw = {};
      for (const key of ['avatarUrl', 'isOnline', ...STATUS_FIELDS] as const) {
        if (key in fields) changes[key] = fields[key];
      }
      if (text(fields.name) !== '') changes.name = fields.name;
      if (state.serverMembers.some((member) => member.userId === id)) {
        state.serverMembers = ref(
          state.serverMembers.map((member) =>
            member.userId === id ? { ...member, ...changes } : member,
          ),
        );
        state.filteredMembers = state.serverMembers;
      }
      if (state.memberListItems.some((item) => item.type === 'member' && item.id === id)) {
        state.memberListItems = ref(
          state.memberListItems.map((item) =>
            item.type === 'member' && item.id === id ? { ...item, ...changes } : item,
          ),
        );
      }
      return;
    }
    default:
      logger.warn('MEMBER_LIST_UPDATE of unknown type:', payload.type);
  }
}

/** Heading counts change by delta in the window and in the heading list, never below 0. */
function shiftHeading(items: MemberListItem[], headingId: string, delta: number): void {
  const index = items.findIndex((item) => item.type === 'group' && item.id === headingId);
  if (index !== -1) {
    const heading = items[index] as Extract<MemberListItem, { type: 'group' }>;
    items[index] = { ...heading, count: Math.max(0, heading.count + delta) };
  }
  state.memberListGroups = state.memberListGroups.map((group) =>
    group.id === headingId ? { ...group, count: Math.max(0, group.count + delta) } : group,
  );
}

function headingAbove(items: MemberListItem[], index: number): string | null {
  for (let i = index - 1; i >= 0; i -= 1) {
    const item = items[i] as MemberListItem;
    if (item.type === 'group') return item.id;
  }
  return null;
}

function insertByName(items: MemberListItem[], headingIndex: number, entry: MemberListMember): void {
  const name = entry.name.toLowerCase();
  let at = headingIndex + 1;
  while (at < items.length) {
    const item = items[at] as MemberListItem;
    if (item.type === 'group' || item.name.toLowerCase() > name) break;
    at += 1;
  }
  items.splice(at, 0, entry);
}

function presenceUpdate(payload: Raw): void {
  const userId = text(payload.userId);
  if (!userId || typeof payload.isOnline !== 'boolean') return;
  const serverId = text(payload.serverId);
  if ((serverId && state.currentServer?.id !== serverId) || state.memberListItems.length === 0) {
    return;
  }
  const isOnline = payload.isOnline;
  const step = isOnline ? 1 : -1;
  const target = isOnline ? ONLINE_GROUP_ID : OFFLINE_GROUP_ID;
  const other = isOnline ? OFFLINE_GROUP_ID : ONLINE_GROUP_ID;
  const items = [...state.memberListItems];
  const index = items.findIndex((item) => item.type === 'member' && item.id === userId);
  if (index === -1) {
    if (!ports().presence.onlineChanged(userId, isOnline)) return;
    shiftHeading(items, target, 1);
    shiftHeading(items, other, -1);
    state.memberListItems = ref(items);
    state.onlineCount = Math.max(0, state.onlineCount + step);
    return;
  }
  const entry = { ...(items[index] as MemberListMember), isOnline };
  for (const key of STATUS_FIELDS) {
    if (key in payload) (entry as unknown as Raw)[key] = payload[key];
  }
  const heading = headingAbove(items, index);
  if (heading === target || (heading !== ONLINE_GROUP_ID && heading !== OFFLINE_GROUP_ID)) {
    items[index] = entry;
    state.memberListItems = ref(items);
    return;
  }
  items.splice(index, 1);
  shiftHeading(items, heading, -1);
  shiftHeading(items, target, 1);
  // A target heading outside the window only counts the entry; the next window shows it.
  const targetIndex = items.findIndex((item) => item.type === 'group' && item.id === target);
  if (targetIndex !== -1) insertByName(items, targetIndex, entry);
  state.memberListItems = ref(items);
  state.onlineCount = Math.max(0, state.onlineCount + step);
}

export const memberProc: ProcessorTable = {
  SERVER_MEMBERS_CHUNK: guarded('SERVER_MEMBERS_CHUNK', membersChunk),
  MEMBER_LIST_DATA: guarded('MEMBER_LIST_DATA', memberListData),
  MEMBER_LIST_UPDATE: guarded('MEMBER_LIST_UPDATE', memberListUpdate),
  PRESENCE_UPDATE: guarded('PRESENCE_UPDATE', presenceUpdate),
};

export function resetMemberProc(): void {
  clock.clearTimeout(refreshTimer);
  refreshTimer = undefined;
}
