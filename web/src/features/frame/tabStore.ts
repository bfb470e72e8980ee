// The desktop shell's tabs: servers and direct conversations the user keeps at hand, in order,
// with the active one. Kept in localStorage across reloads; dropped on a change of user.
import { proxy } from 'valtio';
import { clock } from '../../lib/clock';
import { isSafeId } from '../../lib/paths';
import { createStoreHook } from '../../lib/storeHook';
import { readJson, writeJson } from './storage';

export const TABS_KEY = 'vornel-server-tabs';
const VERSION = 2;

export type TabKind = 'server' | 'dm';

export interface ServerTab {
  id: string;
  kind: TabKind;
  targetId: string;
  /** Server tabs: the channel last shown (absent for the server's default). */
  channelId?: string;
  /** DM tabs: opened on purpose; the one unpinned DM tab is reused by navigation. */
  pinned?: boolean;
}

interface TabState {
  tabs: ServerTab[];
  activeTabId: string | null;
}

export const tabState = proxy<TabState>({ tabs: [], activeTabId: null });

function newTabId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `tab-${Math.random().toString(36).slice(2, 11)}${clock.now().toString(36)}`;
}

function save(): void {
  writeJson(TABS_KEY, { state: { tabs: tabState.tabs, activeTabId: tabState.activeTabId }, version: VERSION });
}

function readTab(value: unknown): ServerTab | null {
  if (!value || typeof value !== 'object') return null;
  const entry = value as Record<string, unknown>;
  if (typeof entry.id !== 'string' || !isSafeId(entry.targetId)) return null;
  if (entry.kind !== 'server' && entry.kind !== 'dm') return null;
  const tab: ServerTab = { id: entry.id, kind: entry.kind, targetId: entry.targetId };
  if (entry.kind === 'server' && isSafeId(entry.channelId)) tab.channelId = entry.channelId;
  if (entry.kind === 'dm' && entry.pinned === true) tab.pinned = true;
  return tab;
}

/** Tabs of an older version: server tabs under `serverId`; anything else is dropped. */
function migrateTab(value: unknown): ServerTab | null {
  if (!value || typeof value !== 'object') return null;
  const entry = value as Record<string, unknown>;
  if (typeof entry.id !== 'string' || typeof entry.serverId !== 'string' || !isSafeId(entry.serverId)) return null;
  const tab: ServerTab = { id: entry.id, kind: 'server', targetId: entry.serverId };
  if (isSafeId(entry.channelId)) tab.channelId = entry.channelId;
  return tab;
}

/** The stored tabs, migrated from an older version when needed; none when unreadable. */
export function readStoredTabs(stored: unknown): TabState {
  if (!stored || typeof stored !== 'object') return { tabs: [], activeTabId: null };
  const { state, version } = stored as { state?: { tabs?: unknown; activeTabId?: unknown }; version?: unknown };
  const list = Array.isArray(state?.tabs) ? state.tabs : [];
  const read = version === VERSION ? readTab : migrateTab;
  const tabs = list.map(read).filter((tab): tab is ServerTab => tab !== null);
  const active = typeof state?.activeTabId === 'string' ? state.activeTabId : null;
  return { tabs, activeTabId: active };
}

export function loadTabs(): void {
  Object.assign(tabState, readStoredTabs(readJson(TABS_KEY)));
}

export function addTab(kind: TabKind, targetId: string, options: { channelId?: string; pinned?: boolean } = {}): string {
  const tab: ServerTab = { id: newTabId(), kind, targetId };
  if (options.channelId) tab.channelId = options.channelId;
  if (kind === 'dm' && options.pinned) tab.pinned = true;
  tabState.tabs = [...tabState.tabs, tab];
  tabState.activeTabId = tab.id;
  save();
  return tab.id;
}

/** Removes a tab; when it was active, the one taking its place (else the one before) is. */
export function closeTab(id: string): void {
  const index = tabState.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return;
  const tabs = tabState.tabs.filter((tab) => tab.id !== id);
  tabState.tabs = tabs;
  if (tabState.activeTabId === id) tabState.activeTabId = (tabs[index] ?? tabs[index - 1])?.id ?? null;
  save();
}

export function setActive(id: string | null): void {
  tabState.activeTabId = id;
  save();
}

export function setTabs(tabs: ServerTab[]): void {
  tabState.tabs = [...tabs];
  save();
}

/** Points the active tab at where the user went (the channel only for server tabs). */
export function syncActiveTabLocation(kind: TabKind, targetId: string, channelId?: string): void {
  const id = tabState.activeTabId;
  tabState.tabs = tabState.tabs.map((tab) => {
    if (tab.id !== id) return tab;
    const next: ServerTab = { id: tab.id, kind, targetId };
    if (kind === 'server' && channelId) next.channelId = channelId;
    if (kind === 'dm' && tab.pinned) next.pinned = true;
    return next;
  });
  save();
}

export const findTabByServer = (serverId: string) => tabState.tabs.find((tab) => tab.kind === 'server' && tab.targetId === serverId);
export const findTabByDm = (userId: string) => tabState.tabs.find((tab) => tab.kind === 'dm' && tab.targetId === userId);
export const findAutoDmTab = () => tabState.tabs.find((tab) => tab.kind === 'dm' && !tab.pinned);

/** The route a tab opens. */
export function tabRoute(tab: ServerTab): string {
  if (tab.kind === 'dm') return `/dm/${tab.targetId}`;
  return tab.channelId ? `/servers/${tab.targetId}/channels/${tab.channelId}` : `/servers/${tab.targetId}`;
}

/** Following navigation: which tab the path makes active, adding or retargeting one if needed. */
export function followPath(path: string): void {
  const server = /^\/servers\/([^/]+)(?:\/channels\/([^/]+))?/.exec(path);
  if (server && server[1] !== 'discover' && isSafeId(server[1])) {
    const channelId = server[2] && isSafeId(server[2]) ? server[2] : undefined;
    const found = findTabByServer(server[1]!);
    if (!found) {
      addTab('server', server[1]!, { channelId });
      return;
    }
    tabState.activeTabId = found.id;
    if (channelId) syncActiveTabLocation('server', server[1]!, channelId);
    else save();
    return;
  }
  const dm = /^\/dm\/([^/?#]+)/.exec(path);
  if (dm && isSafeId(dm[1])) {
    const found = findTabByDm(dm[1]!) ?? findAutoDmTab();
    if (!found) {
      addTab('dm', dm[1]!);
      return;
    }
    tabState.activeTabId = found.id;
    if (found.targetId !== dm[1]) syncActiveTabLocation('dm', dm[1]!);
    else save();
    return;
  }
  if (tabState.activeTabId !== null) setActive(null);
}

/** A server or DM dropped on the bar or picked in "New tab": its tab, made if needed; its route. */
export function openTabFor(kind: TabKind, targetId: string): string {
  const found = kind === 'server' ? findTabByServer(targetId) : findTabByDm(targetId);
  if (found) {
    setActive(found.id);
    return tabRoute(found);
  }
  addTab(kind, targetId, { pinned: kind === 'dm' });
  return kind === 'server' ? `/servers/${targetId}` : `/dm/${targetId}`;
}

export function resetTabs(): void {
  tabState.tabs = [];
  tabState.activeTabId = null;
  save();
}

export const tabActions = { addTab, closeTab, setActive, setTabs, syncActiveTabLocation, findTabByServer, findTabByDm, findAutoDmTab };

export const useTabStore = createStoreHook(tabState, tabActions);
