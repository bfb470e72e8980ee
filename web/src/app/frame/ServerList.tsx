// The server rail: home, unread DMs, saved messages, the user's servers with the drawer of the
// rest, and the buttons that add or discover servers.
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState, type DragEvent, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { ServerIcon } from '../../components/ServerIcon';
import { signedInUserId } from '../../features/auth';
import {
  badgeText,
  moveRailServer,
  pinServer,
  pinServerAt,
  railSplit,
  readRailDrop,
  unpinServer,
  useRailStore,
  writeServerDrag,
} from '../../features/frame';
import { serverActions, useServerStore } from '../../features/servers';
import { VpnRailButton } from '../../features/vpnView';
import type { Server } from '../../lib/records/types';
import { navigateTo, resolveChannelForServer } from '../services/navigation';
import { isHomePath, isDmPath } from './paths';
import { useServerUnread } from './useServerUnread';
import { openServerMenu } from './ServerContextMenu';
import { DmRailButtons } from './DmRailButtons';
import { Icon } from './icons';
import { ServerDrawer } from './ServerDrawer';

const LONG_TOUCH_MS = 600;


export function openServer(server: Server): void {
  serverActions.setCurrentServer(server);
  try {
    sessionStorage.setItem('navigatedFromUI', 'true');
  } catch {
    // Only a hint for the server page.
  }
  const channelId = resolveChannelForServer(server.id);
  navigateTo(channelId ? `/servers/${server.id}/channels/${channelId}` : `/servers/${server.id}`);
}

function Badge({ children, label, count = false }: { children: ReactNode; label?: string; count?: boolean }) {
  return (
    <span className={`rail-badge${count ? ' is-count' : ''}`} aria-label={label}>
      {children}
    </span>
  );
}

function RailItem({
  label,
  active = false,
  children,
  onClick,
  badge,
  testId,
}: {
  label: string;
  active?: boolean;
  children: ReactNode;
  onClick: () => void;
  badge?: ReactNode;
  testId?: string;
}) {
  return (
    <div className={`rail-item${active ? ' is-active' : ''}`}>
      <span className="rail-indicator" aria-hidden="true" />
      <button type="button" className="rail-button" aria-label={label} title={label} onClick={onClick} data-testid={testId} aria-current={active ? 'page' : undefined}>
        {children}
      </button>
      {badge}
    </div>
  );
}

function useLongTouch(onLong: () => void) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancel = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => cancel, []);
  return {
    onTouchStart: () => {
      cancel();
      timer.current = setTimeout(onLong, LONG_TOUCH_MS);
    },
    onTouchMove: cancel,
    onTouchEnd: cancel,
  };
}

function RailServer({ server, current, serverIds }: { server: Server; current: boolean; serverIds: string[] }) {
  const { t } = useLingui();
  const unread = useServerUnread([server.id]);
  const owner = server.ownerId !== '' && server.ownerId === signedInUserId();
  const touch = useLongTouch(() => {
    if (window.confirm(t`Move "${server.name}" to drawer?`)) unpinServer(serverIds, server.id);
  });
  return (
    <div className={`rail-item${current ? ' is-active' : ''}`} data-server-id={server.id}>
      <span className="rail-indicator" aria-hidden="true" />
      <button
        type="button"
        className="rail-button rail-server"
        aria-label={server.name}
        title={`${server.name}\n${t`Drag to folder to hide`}`}
        aria-current={current ? 'page' : undefined}
        draggable
        onDragStart={(event) => writeServerDrag(event.dataTransfer, server.id)}
        onClick={() => openServer(server)}
        onContextMenu={(event) => openServerMenu(event, server)}
        {...touch}
      >
        <ServerIcon server={server} />
      </button>
      {unread > 0 ? (
        <Badge label={t`${unread} unread`}>{badgeText(unread, 99)}</Badge>
      ) : (
        owner && (
          <span className="rail-crown" role="img" aria-label={t`Owner`}>
            <Icon name="crown" size={12} />
          </span>
        )
      )}
    </div>
  );
}

/** A drop gap between rail buttons: dropping there puts the server at that position. */
function DropGap({ index, serverIds, fill = false, children }: { index: number; serverIds: string[]; fill?: boolean; children?: ReactNode }) {
  const [over, setOver] = useState(false);
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    const drop = readRailDrop(event.dataTransfer);
    if (!drop || !serverIds.includes(drop.serverId)) return;
    if (drop.fromDrawer) pinServerAt(serverIds, drop.serverId, index);
    else moveRailServer(serverIds, drop.serverId, index);
    window.dispatchEvent(new Event('vornel:close-drawer'));
  };
  return (
    <div
      className={`rail-gap${fill ? ' is-fill' : ''}${over ? ' is-over' : ''}`}
      data-gap={index}
      onDragOver={(event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'move';
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
    >
      {children}
    </div>
  );
}

export function ServerList({ onAddServer }: { onAddServer: () => void }) {
  const { t } = useLingui();
  const { pathname } = useLocation();
  const { servers, currentServer } = useServerStore((s) => ({ servers: s.servers, currentServer: s.currentServer }));
  const { pins, order } = useRailStore((s) => ({ pins: s.pins, order: s.order }));
  const [drawerOpen, setDrawerOpen] = useState(false);
  const drawerButton = useRef<HTMLButtonElement>(null);

  const serverIds = servers.map((server) => server.id);
  const byId = new Map(servers.map((server) => [server.id, server as Server]));
  const { rail, drawer } = railSplit(serverIds, pins, order);
  const railServers = rail.map((id) => byId.get(id)!);
  const drawerServers = drawer.map((id) => byId.get(id)!);
  const drawerUnread = useServerUnread(drawer);

  useEffect(() => {
    if (drawer.length === 0) setDrawerOpen(false);
  }, [drawer.length]);

  const home = isHomePath(pathname);
  return (
    <nav className="server-rail" aria-label={t`Servers`}>
      <RailItem label={t`Home`} active={home} onClick={() => { serverActions.setCurrentServer(null); navigateTo('/'); }}>
        <Icon name="home" />
      </RailItem>
      <DmRailButtons openDmId={isDmPath(pathname) ? pathname.slice(4) : null} />
      <VpnRailButton />
      <RailItem
        label={t`Saved Messages`}
        active={pathname === '/saved-messages'}
        onClick={() => { serverActions.setCurrentServer(null); navigateTo('/saved-messages'); }}
      >
        <Icon name="bookmark" />
      </RailItem>
      <div className="rail-separator" role="separator" />
      <div className="rail-servers" data-testid="rail-servers">
        {railServers.length === 0 && drawerServers.length > 0 ? (
          <DropGap index={0} serverIds={serverIds} fill>
            <span className="rail-empty-hint">
              <Trans>Open folder to</Trans>
              <br />
              <Trans>drag servers here</Trans>
            </span>
          </DropGap>
        ) : (
          <>
            {railServers.map((server, index) => (
              <div key={server.id}>
                <DropGap index={index} serverIds={serverIds} />
                <RailServer server={server} current={currentServer?.id === server.id} serverIds={serverIds} />
              </div>
            ))}
            <DropGap index={railServers.length} serverIds={serverIds} />
          </>
        )}
      </div>
      <div
        className="rail-item"
        onDragOver={(event) => {
          if (event.dataTransfer.types.includes('application/x-vornel-server')) event.preventDefault();
        }}
        onDrop={(event) => {
          event.preventDefault();
          const drop = readRailDrop(event.dataTransfer);
          if (drop && !drop.fromDrawer && serverIds.includes(drop.serverId)) unpinServer(serverIds, drop.serverId);
        }}
      >
        <span className="rail-indicator" aria-hidden="true" />
        <button
          ref={drawerButton}
          type="button"
          className="rail-button rail-drawer-button"
          data-testid="rail-drawer"
          aria-label={t`More Servers`}
          aria-expanded={drawerOpen}
          title={drawer.length > 0 ? t`${drawer.length} more servers` : t`Drag servers here to hide`}
          onClick={() => drawer.length > 0 && setDrawerOpen((open) => !open)}
        >
          <Icon name="folder" />
        </button>
        {drawer.length > 0 && (
          // Unread messages in red; otherwise only how many servers the drawer holds.
          <Badge count={drawerUnread === 0}>{badgeText(drawerUnread > 0 ? drawerUnread : drawer.length, 99)}</Badge>
        )}
      </div>
      <RailItem label={t`Add a Server`} onClick={onAddServer} testId="rail-add-server">
        <Icon name="plus" size={24} />
      </RailItem>
      <RailItem label={t`Discover Servers`} onClick={() => navigateTo('/dashboard?view=discover')}>
        <Icon name="compass" />
      </RailItem>
      {drawerOpen && (
        <ServerDrawer
          servers={drawerServers}
          anchor={drawerButton.current}
          onClose={() => setDrawerOpen(false)}
          onPin={(id) => {
            pinServer(serverIds, id);
            setDrawerOpen(false);
          }}
        />
      )}
    </nav>
  );
}
