// The home sidebar: conversation search, the friends and saved-messages links, and the list of
// direct conversations; the user panel sits at its foot on wide viewports.
import { Trans, useLingui } from '@lingui/react/macro';
import { useState, type ReactNode } from 'react';
import { Link, useLocation, useSearchParams } from 'react-router';
import { Spinner } from '../../components/Spinner';
import { ResizeHandle, useResizablePanel } from '../../components/ResizablePanel';
import { UserAvatar } from '../../components/UserAvatar';
import { signedInUserId } from '../../features/auth';
import { badgeText, relativeTime, writeDmDrag, type DmConversationRow } from '../../features/frame';
import { useServerStore } from '../../features/servers';
import { clock } from '../../lib/clock';
import { preloadPage } from '../pages';
import { openConversationMenu } from './DmConversationMenu';
import { useSocial } from './useSocial';

export const DM_SIDEBAR_KEY = 'panel-width-dmSidebar';

function ConversationRow({ row, active }: { row: DmConversationRow; active: boolean }) {
  const { t } = useLingui();
  const social = useSocial();
  const unread = useServerStore((s) => s.dmUnreadCounts[row.peerId] ?? 0);
  const mine = row.lastMessageAuthorId !== null && row.lastMessageAuthorId === signedInUserId();
  const preview = row.lastMessageContent ? (mine ? t`You: ${row.lastMessageContent}` : row.lastMessageContent) : '';
  return (
    <li>
      <Link
        to={`/dm/${row.peerId}`}
        className={`dm-row${active ? ' is-active' : ''}${unread > 0 ? ' is-unread' : ''}`}
        draggable
        onDragStart={(event) => writeDmDrag(event.dataTransfer, row.peerId)}
        onMouseEnter={() => preloadPage('Direct Message')}
        onContextMenu={(event) => openConversationMenu(event, row.peerId, '/dashboard')}
      >
        <UserAvatar
          user={{ id: row.peerId, name: row.name, avatarUrl: row.avatarUrl, isOnline: row.isOnline }}
          presence={social.presence[row.peerId]}
          showStatus
          ringed={unread > 0}
          size="md"
        />
        <span className="dm-row-text">
          <span className="dm-row-name">{row.name || row.username}</span>
          <span className="dm-row-preview">{preview}</span>
        </span>
        {unread > 0 ? (
          <span className="rail-badge is-inline">{badgeText(unread, 9)}</span>
        ) : (
          row.lastMessageAt && <span className="dm-row-time">{relativeTime(row.lastMessageAt, clock.now())}</span>
        )}
      </Link>
    </li>
  );
}

function NavLink({ to, active, children, count }: { to: string; active: boolean; children: ReactNode; count?: number }) {
  return (
    <Link to={to} className={`home-link${active ? ' is-active' : ''}`} aria-current={active ? 'page' : undefined}>
      <span>{children}</span>
      {count !== undefined && count > 0 && <span className="rail-badge is-inline">{count}</span>}
    </Link>
  );
}

export function HomeSidebar({ userPanel, resizable }: { userPanel: ReactNode; resizable: boolean }) {
  const { t } = useLingui();
  const { pathname } = useLocation();
  const [params] = useSearchParams();
  const social = useSocial();
  const [query, setQuery] = useState('');
  const panel = useResizablePanel(DM_SIDEBAR_KEY, 288, 200, 400, 'left');
  const view = params.get('view');
  const tab = params.get('tab') ?? 'all';
  const onDashboard = pathname === '/dashboard' && view !== 'discover';
  const needle = query.trim().toLowerCase();
  const matches = needle
    ? social.conversations.filter((row) => `${row.name} ${row.username}`.toLowerCase().includes(needle))
    : null;

  return (
    <aside className="home-sidebar" style={{ width: resizable ? panel.width : undefined }} aria-label={t`Direct Messages`} data-testid="home-sidebar">
      <div className="home-search">
        <input
          type="search"
          placeholder={t`Find or start a conversation`}
          aria-label={t`Find or start a conversation`}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
      </div>
      {matches ? (
        <div className="home-results">
          {matches.length === 0 ? (
            <p className="home-empty">
              <Trans>No results found</Trans>
            </p>
          ) : (
            <>
              <h3 className="home-heading">
                <Trans>Friends</Trans>
              </h3>
              <ul className="dm-list">
                {matches.map((row) => (
                  <li key={row.peerId}>
                    <Link to={`/dm/${row.peerId}`} className="dm-row" onClick={() => setQuery('')}>
                      <UserAvatar user={{ id: row.peerId, name: row.name, avatarUrl: row.avatarUrl }} size="sm" />
                      <span className="dm-row-text">
                        <span className="dm-row-name">{row.name}</span>
                        <span className="dm-row-preview">@{row.username}</span>
                      </span>
                    </Link>
                  </li>
                ))}
              </ul>
            </>
          )}
        </div>
      ) : (
        <div className="home-scroll">
          <nav className="home-links" aria-label={t`Home`}>
            <NavLink to="/dashboard" active={pathname === '/dashboard' && !view} count={social.pendingRequests}>
              <Trans>Friends</Trans>
            </NavLink>
            {onDashboard && (
              <div className="home-sublinks">
                <NavLink to="/dashboard?tab=all" active={tab === 'all'}>
                  <Trans>All</Trans>
                </NavLink>
                <NavLink to="/dashboard?tab=pending" active={tab === 'pending'} count={social.pendingRequests}>
                  <Trans>Pending</Trans>
                </NavLink>
                <NavLink to="/dashboard?tab=sent" active={tab === 'sent'}>
                  <Trans>Sent</Trans>
                </NavLink>
                <NavLink to="/dashboard?tab=search" active={tab === 'search'}>
                  <Trans>Add Friend</Trans>
                </NavLink>
              </div>
            )}
            <NavLink to="/saved-messages" active={pathname === '/saved-messages'}>
              <Trans>Saved Messages</Trans>
            </NavLink>
            <NavLink to="/dashboard?view=discover" active={view === 'discover'}>
              <Trans>Discover</Trans>
            </NavLink>
          </nav>
          <h3 className="home-heading">
            <Trans>Direct Messages</Trans>
          </h3>
          {social.conversationsLoading && social.conversations.length === 0 ? (
            <Spinner />
          ) : social.conversations.length === 0 ? (
            <p className="home-empty" data-testid="no-conversations">
              <Trans>No conversations yet</Trans>
            </p>
          ) : (
            <ul className="dm-list">
              {social.conversations.map((row) => (
                <ConversationRow key={row.peerId} row={row} active={pathname === `/dm/${row.peerId}`} />
              ))}
            </ul>
          )}
        </div>
      )}
      {userPanel && <div className="home-user-panel">{userPanel}</div>}
      {resizable && <ResizeHandle panel={panel} side="left" />}
    </aside>
  );
}
