// The frame around every signed-in page: the server rail, the home sidebar, the page, on a phone
// the bottom navigation, and on wider windows the resource dock.
//
// Slots the frame leaves to others (filled in routes/SignedInRoutes.tsx, `FramedLayout`):
// - `userPanel`: the signed-in user's panel at the foot of the home sidebar (wide viewports);
// - `onAddServer`: what the rail's "Add a Server" opens.
import { useEffect, useRef, type ReactNode } from 'react';
import { Outlet, useLocation, useSearchParams } from 'react-router';
import { framePorts } from '../../features/frame';
import { ResourceDock } from '../../features/resourceDock';
import { clearDmUnreadCount, markDmAsRead, serverActions, serverStoreState, useServerStore } from '../../features/servers';
import { isSafeId } from '../../lib/paths';
import { Page } from '../pages';
import { HomeSidebar } from './HomeSidebar';
import { BOTTOM_NAV_HEIGHT, MobileNav } from './MobileNav';
import { hidesBottomNav, isDmPath, isHomePath, showsHomeSidebar } from './paths';
import { ServerList } from './ServerList';
import { useDocumentTitle } from './useDocumentTitle';
import { useIsMobile } from './useIsMobile';
import './frame.css';

export interface LayoutProps {
  userPanel?: ReactNode;
  onAddServer: () => void;
}

function useUnreadTotal(): number {
  return useServerStore((s) => {
    const sum = (counts: Readonly<Record<string, number>>) =>
      Object.values(counts).reduce((total, n) => total + (n > 0 ? n : 0), 0);
    return sum(s.unreadCounts) + sum(s.dmUnreadCounts);
  });
}

/** The current server follows the route: home pages clear it; the gateway hears every change. */
function useCurrentServerEffects(pathname: string): void {
  const currentId = useServerStore((s) => s.currentServer?.id ?? null);
  const previous = useRef<string | null>(currentId);
  useEffect(() => {
    if (isHomePath(pathname) && serverStoreState.currentServer) serverActions.setCurrentServer(null);
  }, [pathname]);
  useEffect(() => {
    const left = previous.current;
    previous.current = currentId;
    if (left && currentId && left !== currentId) framePorts.get().leaveServerCall(left);
    framePorts.get().setActiveServer(currentId);
  }, [currentId]);
}

function useHomeLoads(pathname: string, dmPeer: string | null): void {
  const wantsHome = pathname === '/dashboard' || dmPeer !== null;
  // Only on arriving: a list that stays empty is not asked for again on every change.
  useEffect(() => {
    if (!wantsHome) return;
    const port = framePorts.get().social;
    const social = port.view();
    if (!social.friendsLoaded) port.loadFriends();
    if (social.conversations.length === 0 && !social.conversationsLoading) port.loadConversations();
  }, [wantsHome]);
  useEffect(() => {
    if (!dmPeer) return;
    clearDmUnreadCount(dmPeer);
    void markDmAsRead(dmPeer);
  }, [dmPeer]);
}

export function Layout({ userPanel = null, onAddServer }: LayoutProps) {
  const { pathname } = useLocation();
  const [params] = useSearchParams();
  const mobile = useIsMobile();
  const dm = isDmPath(pathname);
  const dmPeer = dm && isSafeId(pathname.slice(4)) ? pathname.slice(4) : null;
  useCurrentServerEffects(pathname);
  useHomeLoads(pathname, dmPeer);
  useDocumentTitle(useUnreadTotal());

  const showRail = !(mobile && dm);
  // A phone has room for one column: the conversation list is the "Chats" page there.
  const showHome = mobile ? pathname === '/dashboard' && !params.get('view') : showsHomeSidebar(pathname);
  const showPage = !(mobile && showHome);
  const showNav = mobile && !hidesBottomNav(pathname);

  useEffect(() => {
    document.documentElement.style.setProperty('--bottom-nav-height', showNav ? `${BOTTOM_NAV_HEIGHT}px` : '0px');
  }, [showNav]);

  return (
    <div className={`frame${mobile ? ' is-mobile' : ''}`} data-testid="frame">
      <div className="frame-body">
        {showRail && <ServerList onAddServer={onAddServer} />}
        {showHome && <HomeSidebar userPanel={mobile ? null : userPanel} resizable={!mobile} />}
        {/* One DM page for every DM route: the routed element there is empty. */}
        {showPage && <main className="frame-page">{dm ? <Page name="Direct Message" key="dm" /> : <Outlet />}</main>}
      </div>
      {showNav && <MobileNav />}
      {!mobile && <ResourceDock />}
    </div>
  );
}
