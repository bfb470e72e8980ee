// The phone's bottom navigation.
import { useLingui } from '@lingui/react/macro';
import { Link, useLocation, useSearchParams } from 'react-router';
import { badgeText } from '../../features/frame';
import { useServerStore } from '../../features/servers';
import { Icon } from './icons';
import { useSocial } from './useSocial';

export const BOTTOM_NAV_HEIGHT = 56;

export function MobileNav() {
  const { t } = useLingui();
  const { pathname } = useLocation();
  const [params] = useSearchParams();
  const social = useSocial();
  const dmUnread = useServerStore((s) => Object.values(s.dmUnreadCounts).reduce((sum, n) => sum + (n > 0 ? n : 0), 0));
  const friendsView = params.get('view') === 'friends';
  const items = [
    { to: '/dashboard', label: t`Chats`, active: pathname === '/dashboard' && !friendsView, badge: dmUnread, glyph: 'chat' as const },
    { to: '/dashboard?view=friends', label: t`Friends`, active: friendsView, badge: social.pendingRequests, glyph: 'friends' as const },
    { to: '/settings', label: t`Settings`, active: pathname.startsWith('/settings'), badge: 0, glyph: 'gear' as const },
  ];
  return (
    <nav className="mobile-nav" aria-label={t`Navigation`} data-testid="mobile-nav" style={{ height: BOTTOM_NAV_HEIGHT }}>
      {items.map((item) => (
        <Link key={item.to} to={item.to} className={`mobile-nav-item${item.active ? ' is-active' : ''}`} aria-current={item.active ? 'page' : undefined}>
          <span className="mobile-nav-glyph" aria-hidden="true">
            <Icon name={item.glyph} />
            {item.badge > 0 && <span className="rail-badge">{badgeText(item.badge, 9)}</span>}
          </span>
          <span>{item.label}</span>
        </Link>
      ))}
    </nav>
  );
}
