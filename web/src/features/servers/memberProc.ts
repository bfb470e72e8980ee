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
  type MemberListGroup,
  type MemberListItem,
  type MemberListMember,
} from '../../lib/records/types';
import type { Processor } from '../../realtime/eventRouter';
import {
  guardedProcessor,
  type EventPayload,
  type Handler,
  type ProcessorTable,
} from '../../realtime/processors';
import { serverStoreState as state } from './state';
import { requestMemberList, requestServerMembersViaSocket, toMember } from './memberActions';
import { ports } from './ports';
import type { Raw } from '../../lib/guards';
import { replaceFirst } from '../../lib/lists';
import type { SchemaEventName } from '../../lib/records/eventSchemas';

const logger = createLogger('MemberProc');

export const REFRESH_DELAY_MS = 500;
let refreshTimer: TimerHandle | undefined;

const STATUS_FIELDS = ['statusType', 'statusText', 'statusEmoji'] as const;

function guarded<E extends SchemaEventName>(event: E, handler: Handler<E>): Processor {
  return guardedProcessor(event, handler, (error) => logger.error(`${event} error:`, error));
}

const isCurrent = (serverId: string) => serverId !== '' && state.currentServer?.id === serverId;

function membersChunk(payload: EventPayload<'SERVER_MEMBERS_CHUNK'>): void {
  const { serverId = '' } = payload;
  if (payload.error || !serverId) {
    logger.warn('SERVER_MEMBERS_CHUNK without members:', payload.error ?? 'no server id');
    state.isLoadingMembers = false;
    return;
  }
  if (!isCurrent(serverId)) return;
  const known = new Set(state.serverMembers.map((member) => member.userId));
  const added: Member[] = [];
  for (const raw of payload.members ?? []) {
    const { nickname: _n, serverAvatar: _a, ...fields } = raw;
    const member = toMember(fields);
    if (!known.has(member.userId)) {
      known.add(member.userId);
      added.push(member);
    }
  }
  if (added.length > 0) {
    state.serverMembers = ref([...state.serverMembers, ...added]);
    state.filteredMembers = state.serverMembers;
  }
  const total = payload.total ?? 0;
  if (payload.onlineOnly === true) {
    state.onlineCount = total;
    requestServerMembersViaSocket(serverId, 0);
  } else {
    state.totalMembers = total;
    state.hasMoreMembers = payload.hasMore === true;
  }
  state.isLoadingMembers = false;
}

function memberListData(payload: EventPayload<'MEMBER_LIST_DATA'>): void {
  if (payload.error) {
    logger.warn('MEMBER_LIST_DATA error:', payload.error);
    state.isLoadingMemberList = false;
    return;
  }
  if (!isCurrent(payload.serverId ?? '')) return;
  state.memberListItems = ref((payload.items ?? []) as MemberListItem[]);
  state.memberListTotalItems = payload.totalItems ?? 0;
  state.memberListGroups = (payload.groups ?? []) as MemberListHeading[];
  if (payload.memberCount !== undefined) state.totalMembers = payload.memberCount;
  if (payload.onlineCount !== undefined) state.onlineCount = payload.onlineCount;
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

function memberListUpdate(payload: EventPayload<'MEMBER_LIST_UPDATE'>): void {
  const { serverId, member: fields } = payload;
  if (!isCurrent(serverId)) return;
  const { id } = fields;
  switch (payload.type) {
    case 'add': {
      if (!state.serverMembers.some((member) => member.userId === id)) {
        const member = toMember({
          ...fields,
          name: fields.name || 'Unknown',
          isOnline: fields.isOnline ?? true,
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
      if (fields.name) changes.name = fields.name;
      const members = state.serverMembers;
      const changedMembers = replaceFirst(
        members,
        (member) => member.userId === id,
        (member) => ({ ...member, ...changes }),
      );
      if (changedMembers !== members) {
        state.serverMembers = ref(changedMembers);
        state.filteredMembers = state.serverMembers;
      }
      const items = state.memberListItems;
      const changedItems = replaceFirst(
        items,
        (item) => item.type === 'member' && item.id === id,
        (item) => ({ ...item, ...changes }) as MemberListItem,
      );
      if (changedItems !== items) state.memberListItems = ref(changedItems);
      return;
    }
    default:
      logger.warn('MEMBER_LIST_UPDATE of unknown type:', payload.type);
  }
}

/** Where the member sits in the window, the heading above it and the two presence headings. */
interface Place {
  index: number;
  above: string | null;
  online: number;
  offline: number;
}

/**
 * One pass over the window finds everything a presence change needs; it ends once the member and
 * both presence headings are found.
 */
function locate(items: readonly MemberListItem[], userId: string): Place {
  const place: Place = { index: -1, above: null, online: -1, offline: -1 };
  for (let i = 0; i < items.length; i += 1) {
    const item = items[i] as MemberListItem;
    if (item.type === 'group') {
      if (item.id === ONLINE_GROUP_ID && place.online === -1) place.online = i;
      else if (item.id === OFFLINE_GROUP_ID && place.offline === -1) place.offline = i;
      if (place.index === -1) place.above = item.id;
    } else if (place.index === -1 && item.id === userId) {
      place.index = i;
    }
    if (place.index !== -1 && place.online !== -1 && place.offline !== -1) break;
  }
  return place;
}

/** Heading counts change by delta in the window and in the heading list, never below 0. */
function shiftHeadings(items: MemberListItem[], place: Place, target: string): void {
  const delta = (id: string) => (id === target ? 1 : -1);
  for (const at of [place.online, place.offline]) {
    if (at === -1) continue;
    const heading = items[at] as MemberListGroup;
    items[at] = { ...heading, count: Math.max(0, heading.count + delta(heading.id)) };
  }
  state.memberListGroups = ref(
    state.memberListGroups.map((group) =>
      group.id === ONLINE_GROUP_ID || group.id === OFFLINE_GROUP_ID
        ? { ...group, count: Math.max(0, group.count + delta(group.id)) }
        : group,
    ),
  );
}

/** Where a name goes below a heading: before the first entry whose name sorts after it. */
function placeByName(items: readonly MemberListItem[], headingIndex: number, name: string): number {
  const lower = name.toLowerCase();
  let at = headingIndex + 1;
  while (at < items.length) {
    const item = items[at] as MemberListItem;
    if (item.type === 'group' || item.name.toLowerCase() > lower) break;
    at += 1;
  }
  return at;
}

function presenceUpdate(payload: EventPayload<'PRESENCE_UPDATE'>): void {
  const { userId, serverId, isOnline } = payload;
  if ((serverId && state.currentServer?.id !== serverId) || state.memberListItems.length === 0) {
    return;
  }
  const step = isOnline ? 1 : -1;
  const target = isOnline ? ONLINE_GROUP_ID : OFFLINE_GROUP_ID;
  const current = state.memberListItems;
  const place = locate(current, userId);
  if (place.index === -1) {
    if (!ports().presence.onlineChanged(userId, isOnline)) return;
    const items = current.slice();
    shiftHeadings(items, place, target);
    state.memberListItems = ref(items);
    state.onlineCount = Math.max(0, state.onlineCount + step);
    return;
  }
  const entry: MemberListMember = { ...(current[place.index] as MemberListMember), isOnline };
  if (payload.statusType !== undefined) entry.statusType = payload.statusType;
  if (payload.statusText !== undefined) entry.statusText = payload.statusText;
  if (payload.statusEmoji !== undefined) entry.statusEmoji = payload.statusEmoji;
  const items = current.slice();
  const heading = place.above;
  if (heading === target || (heading !== ONLINE_GROUP_ID && heading !== OFFLINE_GROUP_ID)) {
    items[place.index] = entry;
    state.memberListItems = ref(items);
    return;
  }
  items.splice(place.index, 1);
  const after = (at: number) => (at > place.index ? at - 1 : at);
  const moved: Place = { ...place, online: after(place.online), offline: after(place.offline) };
  shiftHeadings(items, moved, target);
  // A target heading outside the window only counts the entry; the next window shows it.
  const targetIndex = isOnline ? moved.online : moved.offline;
  if (targetIndex !== -1) items.splice(placeByName(items, targetIndex, entry.name), 0, entry);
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
