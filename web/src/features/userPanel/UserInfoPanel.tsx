// The user panel at the bottom of the side bars: the user, the status menu and the settings link.
// During a call the call state's section sits above it.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { Menu, MenuItem, MenuSeparator } from '../../components/Menu';
import { toast } from '../../components/Toast';
import type { User } from '../../lib/records/types';
import { useAuthStore } from '../auth';
import { usePresenceStore } from '../presence';
import { CustomStatusDialog } from './CustomStatusDialog';
import { statusLabel } from './labels';
import { PanelAvatar } from './PanelAvatar';
import { userPanelPorts } from './ports';
import { changeStatus, loadOwnProfile, statusOf, STATUSES, type OwnStatus } from './status';
import { StatusDot } from './StatusDot';
import './userPanel.css';

function GearIcon() {
  return (
    <svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true">
      <path
        fill="currentColor"
        d="M19.4 13a7.6 7.6 0 0 0 0-2l2.1-1.6-2-3.4-2.5 1a7.4 7.4 0 0 0-1.7-1L15 3.4h-4l-.4 2.6a7.4 7.4 0 0 0-1.7 1l-2.5-1-2 3.4L6.6 11a7.6 7.6 0 0 0 0 2l-2.1 1.6 2 3.4 2.5-1a7.4 7.4 0 0 0 1.7 1l.3 2.6h4l.4-2.6a7.4 7.4 0 0 0 1.7-1l2.5 1 2-3.4L19.4 13ZM13 15.5a3.5 3.5 0 1 1 0-7 3.5 3.5 0 0 1 0 7Z"
        transform="translate(-1 0)"
      />
    </svg>
  );
}

/** Closes the menu on a mouse press anywhere outside it and its button. */
function usePressOutside(open: boolean, inside: React.RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (!inside.current?.contains(event.target as Node)) close();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open, inside, close]);
}

function StatusMenu({ current, hasText, onPick, onCustom }: {
  current: OwnStatus;
  hasText: boolean;
  onPick: (status: OwnStatus) => void;
  onCustom: () => void;
}) {
  const { t } = useLingui();
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, []);
  return (
    <Menu ref={ref} label={t`Change status`} className="vn-panel-menu">
      {STATUSES.map((status) => (
        <MenuItem key={status} onSelect={() => onPick(status)}>
          <StatusDot status={status} />
          <span className="vn-panel-menu-label">{statusLabel(status)}</span>
          {status === current && <span className="vn-panel-menu-current">{t`Current`}</span>}
        </MenuItem>
      ))}
      <MenuSeparator />
      <MenuItem onSelect={onCustom}>{hasText ? t`Edit Custom Status` : t`Set Custom Status`}</MenuItem>
    </Menu>
  );
}

export function UserInfoPanel() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const user = useAuthStore((store) => store.user);
  const userId = user?.$id ?? null;
  const own = usePresenceStore((store) => (userId ? store.presenceMap[userId] : undefined));
  const [profile, setProfile] = useState<Partial<User> | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const statusArea = useRef<HTMLDivElement>(null);
  const closeMenu = useRef(() => setMenuOpen(false)).current;
  usePressOutside(menuOpen, statusArea, closeMenu);

  useEffect(() => {
    setProfile(null);
    if (!userId) return;
    let live = true;
    void loadOwnProfile(userId).then((found) => {
      if (live) setProfile(found);
    });
    return () => {
      live = false;
    };
  }, [userId]);

  if (!user) return null;
  const status = statusOf(own);
  const customText = own?.statusText ?? '';
  const customEmoji = own?.statusEmoji ?? '';
  const name = profile?.name || user.name || profile?.username || user.username;
  const handle = profile?.username || user.username || user.$id;
  const avatarUrl = user.avatarUrl || profile?.avatarUrl;
  const statusShown = customEmoji || customText ? [customEmoji, customText].filter(Boolean).join(' ') : statusLabel(status);

  const pick = async (next: OwnStatus) => {
    setMenuOpen(false);
    const result = await changeStatus(next);
    if (!result.success) toast.error(t`Failed to update status`);
  };

  return (
    <section className="vn-user-panel" aria-label={t`User panel`}>
      {userPanelPorts.get().callSection()}
      <div className="vn-user-panel-row">
        <PanelAvatar src={avatarUrl} status={status} />
        <div className="vn-user-panel-who" ref={statusArea}>
          <Link className="vn-user-panel-name" to={`/profile/${encodeURIComponent(handle)}`}>
            {name}
          </Link>
          <button
            type="button"
            className="vn-user-panel-status"
            aria-label={t`Change status`}
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            title={t`Change status`}
            onClick={() => setMenuOpen((open) => !open)}
            onKeyDown={(event) => {
              if (event.key === 'Escape') setMenuOpen(false);
            }}
          >
            <span className="vn-user-panel-status-text">{statusShown}</span>
          </button>
          {menuOpen && (
            <div
              className="vn-panel-menu-anchor"
              onKeyDown={(event) => {
                if (event.key === 'Escape') setMenuOpen(false);
              }}
            >
              <StatusMenu
                current={status}
                hasText={customText !== ''}
                onPick={(next) => void pick(next)}
                onCustom={() => {
                  setMenuOpen(false);
                  setDialogOpen(true);
                }}
              />
            </div>
          )}
        </div>
        <button
          type="button"
          className="vn-user-panel-settings"
          aria-label={t`Settings`}
          title={t`Settings`}
          onClick={() => navigate('/settings')}
        >
          <GearIcon />
        </button>
      </div>
      {dialogOpen && <CustomStatusDialog avatarUrl={avatarUrl} onClose={() => setDialogOpen(false)} />}
    </section>
  );
}
