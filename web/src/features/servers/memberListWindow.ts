// The windowed member list: which slice of the grouped list the gateway sends and keeps current.
// The member list view calls these as it shows, scrolls and leaves a server's list.
import { clock, type TimerHandle } from '../../lib/clock';
import { serverStoreState as state } from './state';
import {
  clearMemberList,
  requestMemberList,
  setMemberListRange,
  subscribeMemberRange,
  unsubscribeMemberList,
} from './memberActions';

export const INITIAL_END = 100;
export const GROWTH_STEP = 50;
export const THRESHOLD = 20;
export const SCROLL_DEBOUNCE_MS = 150;

let shownServerId: string | null = null;
let growTimer: TimerHandle | undefined;

function stopGrowing(): void {
  clock.clearTimeout(growTimer);
  growTimer = undefined;
}

function load(serverId: string, end: number): void {
  requestMemberList(serverId, 0, end);
  subscribeMemberRange(serverId, 0, end);
  setMemberListRange(serverId, 0, end);
}

export function showMemberList(serverId: string): void {
  stopGrowing();
  if (shownServerId !== null) unsubscribeMemberList(shownServerId);
  shownServerId = serverId;
  clearMemberList();
  load(serverId, INITIAL_END);
}

export function leaveMemberList(): void {
  stopGrowing();
  if (shownServerId !== null) unsubscribeMemberList(shownServerId);
  shownServerId = null;
}

/** The view reports the last index it shows; near the loaded end the window grows. */
export function onMemberListScroll(lastVisibleIndex: number): void {
  const serverId = shownServerId;
  if (serverId === null) return;
  const end = state.memberListRange[serverId]?.end ?? 0;
  if (lastVisibleIndex < end - THRESHOLD || end >= state.memberListTotalItems) return;
  stopGrowing();
  growTimer = clock.setTimeout(() => {
    growTimer = undefined;
    if (shownServerId !== serverId) return;
    const current = state.memberListRange[serverId]?.end ?? 0;
    load(serverId, current + GROWTH_STEP);
  }, SCROLL_DEBOUNCE_MS);
}

export function resetMemberListWindow(): void {
  stopGrowing();
  shownServerId = null;
}
