// The desktop shell's tabs, inside its title bar: one tab per server or conversation the user keeps open, following
// navigation, taking drops from the rail and the conversation list, and a picker for new tabs.
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import { useLocation } from 'react-router';
import { ServerIcon } from '../../components/ServerIcon';
import { UserAvatar } from '../../components/UserAvatar';
import {
  badgeText,
  carriesTarget,
  closeTab,
  followPath,
  loadTabs,
  openTabFor,
  readDrop,
  setActive,
  setTabs,
  tabRoute,
  tabState,
  useTabStore,
  type ServerTab,
  type TabKind,
} from '../../features/frame';
import { unreadActions, useServerStore } from '../../features/servers';
import type { Server } from '../../lib/records/types';
import { navigateTo } from '../services/navigation';
import { useSocial } from './useSocial';
import './frame.css';

const PICKER_WIDTH = 320;
const TAB_REORDER_TYPE = 'application/x-vornel-tab';

function useTabUnread(tab: ServerTab): { count: number; mention: boolean } {
  return useServerStore((s) => {
    if (tab.kind === 'dm') return { count: s.dmUnreadCounts[tab.targetId] ?? 0, mention: true };
    void s.unreadCounts;
    void s.serverUnreadTotals;
    const channels = s.serverChannels[tab.targetId] ?? [];
    return {
      count: unreadActions.getServerUnreadCount(tab.targetId),
      mention: channels.some((channel) => (s.mentionCounts[channel.id] ?? 0) > 0),
    };
  });
}

function useDmName(userId: string): { name: string | null; avatarUrl: string } {
  const social = useSocial();
  const row = social.conversations.find((entry) => entry.peerId === userId);
  return { name: social.friendName(userId) ?? (row ? row.name || row.username : null), avatarUrl: row?.avatarUrl ?? '' };
}

function TabLabel({ tab, server }: { tab: ServerTab; server: Server | undefined }) {
  const { t } = useLingui();
  const dm = useDmName(tab.kind === 'dm' ? tab.targetId : '');
  if (tab.kind === 'server') {
    if (!server) {
      return (
        <>
          <span className="tab-placeholder" aria-hidden="true" />
          <span className="tab-name">{t`Loading…`}</span>
        </>
      );
    }
    return (
      <>
        <ServerIcon server={server} size="xs" />
        <span className="tab-name">{server.name}</span>
      </>
    );
  }
  const name = dm.name ?? t`Direct Message`;
  return (
    <>
      <UserAvatar user={{ id: tab.targetId, name, avatarUrl: dm.avatarUrl }} size="xs" />
      <span className="tab-name">{name}</span>
    </>
  );
}

function tabName(tab: ServerTab, server: Server | undefined, dmName: string | null, t: (s: TemplateStringsArray) => string): string {
  if (tab.kind === 'server') return server?.name ?? t`Loading…`;
  return dmName ?? t`Direct Message`;
}

function Tab({
  tab,
  active,
  server,
  onClose,
  onReorder,
}: {
  tab: ServerTab;
  active: boolean;
  server: Server | undefined;
  onClose: () => void;
  onReorder: (draggedId: string, beforeId: string) => void;
}) {
  const { t } = useLingui();
  const unread = useTabUnread(tab);
  const dm = useDmName(tab.kind === 'dm' ? tab.targetId : '');
  const name = tabName(tab, server, dm.name, t);
  const title = unread.count > 0 ? t`${name} · ${unread.count} unread` : name;
  const box = useRef<HTMLDivElement>(null);
  // The list scrolls sideways when the tabs outgrow the bar: the active one stays in sight.
  useEffect(() => {
    if (active) box.current?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [active]);
  const open = () => {
    if (active) return;
    setActive(tab.id);
    navigateTo(tabRoute(tab));
  };
  const onMouseUp = (event: MouseEvent) => {
    if (event.button === 1) onClose();
  };
  return (
    <div
      ref={box}
      className={`tab${active ? ' is-active' : ''}`}
      title={title}
      data-tab-target={tab.targetId}
      draggable
      onDragStart={(event) => event.dataTransfer.setData(TAB_REORDER_TYPE, tab.id)}
      onDragOver={(event) => event.dataTransfer.types.includes(TAB_REORDER_TYPE) && event.preventDefault()}
      onDrop={(event) => {
        const dragged = event.dataTransfer.getData(TAB_REORDER_TYPE);
        if (!dragged) return;
        event.preventDefault();
        event.stopPropagation();
        onReorder(dragged, tab.id);
      }}
      onMouseUp={onMouseUp}
    >
      <button type="button" className="tab-open" onClick={open} aria-current={active ? 'page' : undefined}>
        <TabLabel tab={tab} server={server} />
        {unread.count > 0 && <span className={`tab-badge${unread.mention ? ' is-mention' : ''}`}>{badgeText(unread.count, 99)}</span>}
      </button>
      <button type="button" className="tab-close" aria-label={t`Close tab`} title={t`Close tab`} onClick={onClose}>
        ×
      </button>
    </div>
  );
}

interface PickEntry {
  kind: TabKind;
  id: string;
  name: string;
}

function NewTabPicker({ anchor, onPick, onClose }: { anchor: HTMLElement; onPick: (entry: PickEntry) => void; onClose: () => void }) {
  const { t } = useLingui();
  const servers = useServerStore((s) => s.servers);
  const social = useSocial();
  const [query, setQuery] = useState('');
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPress = (event: globalThis.MouseEvent) => {
      if (!box.current?.contains(event.target as Node) && !anchor.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
    };
  }, [anchor, onClose]);

  const needle = query.trim().toLowerCase();
  const matches = (entry: PickEntry) => entry.name.toLowerCase().includes(needle);
  const serverEntries = servers.map((server) => ({ kind: 'server' as const, id: server.id, name: server.name })).filter(matches);
  const people = social.conversations.map((row) => ({ kind: 'dm' as const, id: row.peerId, name: row.name || row.username || t`Unknown` }));
  const dmEntries = people.filter(matches);
  const rect = anchor.getBoundingClientRect();
  const left = Math.min(Math.max(8, rect.left), window.innerWidth - PICKER_WIDTH - 8);
  const row = (entry: PickEntry) => (
    <li key={`${entry.kind}:${entry.id}`}>
      <button type="button" className="picker-row" onClick={() => onPick(entry)}>
        {entry.name}
      </button>
    </li>
  );
  return (
    <div ref={box} className="tab-picker" style={{ left, top: rect.bottom + 4, width: PICKER_WIDTH }} role="dialog" aria-label={t`New tab`}>
      <input
        autoFocus
        type="search"
        className="drawer-filter"
        placeholder={t`Find a server or person…`}
        aria-label={t`Find a server or person…`}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {serverEntries.length === 0 && dmEntries.length === 0 ? (
        <p className="home-empty">
          <Trans>No match.</Trans>
        </p>
      ) : (
        <>
          {serverEntries.length > 0 && (
            <>
              <h3 className="home-heading">
                <Trans>Servers</Trans>
              </h3>
              <ul className="drawer-list">{serverEntries.map(row)}</ul>
            </>
          )}
          {dmEntries.length > 0 && (
            <>
              <h3 className="home-heading">
                <Trans>Direct Messages</Trans>
              </h3>
              <ul className="drawer-list">{dmEntries.map(row)}</ul>
            </>
          )}
        </>
      )}
    </div>
  );
}

/** Opens what a drop or a pick names, in its tab. */
function openTarget(kind: TabKind, id: string): void {
  navigateTo(openTabFor(kind, id));
}

export function TabBar() {
  const { t } = useLingui();
  const { pathname } = useLocation();
  const { tabs, activeTabId } = useTabStore((s) => ({ tabs: s.tabs, activeTabId: s.activeTabId }));
  const servers = useServerStore((s) => s.servers);
  const [over, setOver] = useState(false);
  const [picking, setPicking] = useState(false);
  const newTab = useRef<HTMLButtonElement>(null);

  useEffect(loadTabs, []);
  // A tab switch navigates to the tab's route; following that path again finds the same tab.
  useEffect(() => followPath(pathname), [pathname]);

  const close = (tab: ServerTab) => {
    const wasActive = tabState.activeTabId === tab.id;
    closeTab(tab.id);
    if (!wasActive) return;
    const next = tabState.tabs.find((entry) => entry.id === tabState.activeTabId);
    navigateTo(next ? tabRoute(next) : '/dashboard');
  };
  const reorder = (draggedId: string, beforeId: string) => {
    const dragged = tabs.find((tab) => tab.id === draggedId);
    if (!dragged || draggedId === beforeId) return;
    const rest = tabs.filter((tab) => tab.id !== draggedId);
    const at = rest.findIndex((tab) => tab.id === beforeId);
    rest.splice(at < 0 ? rest.length : at, 0, dragged);
    setTabs(rest as ServerTab[]);
  };
  const onDragOver = (event: DragEvent) => {
    if (!carriesTarget([...event.dataTransfer.types])) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    setOver(true);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    const target = readDrop(event.dataTransfer);
    if (target) openTarget(target.kind, target.id);
  };

  const byId = new Map(servers.map((server) => [server.id, server as Server]));
  return (
    <div
      className={`tab-bar${over ? ' is-drop-target' : ''}`}
      data-testid="tab-bar"
      onDragOver={onDragOver}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
    >
      <nav className="tab-list" aria-label={t`Server tabs`}>
        {tabs.map((tab) => (
          <Tab
            key={tab.id}
            tab={tab}
            active={tab.id === activeTabId}
            server={tab.kind === 'server' ? byId.get(tab.targetId) : undefined}
            onClose={() => close(tab)}
            onReorder={reorder}
          />
        ))}
      </nav>
      <button ref={newTab} type="button" className="tab-new" aria-label={t`New tab`} title={t`New tab`} onClick={() => setPicking((open) => !open)}>
        +
      </button>
      <div className="titlebar-fill" data-drag-region="" />
      {picking && newTab.current && (
        <NewTabPicker
          anchor={newTab.current}
          onClose={() => setPicking(false)}
          onPick={(entry) => {
            setPicking(false);
            openTarget(entry.kind, entry.id);
          }}
        />
      )}
    </div>
  );
}
