// The channel menu (edit, permissions, webhooks, mute with its durations, notification settings,
// delete) and the category menu (edit, delete), both in the app's context menu.
import { useLingui } from '@lingui/react/macro';
import { useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { MenuItem, MenuSeparator } from '../../../components/Menu';
import { toast } from '../../../components/Toast';
import { channelListPorts, type MuteDuration } from '../../../features/channelList';
import type { Channel } from '../../../lib/records/types';
import { closeContextMenu, openContextMenu } from '../../services/contextMenu';

const SUBMENU_WIDTH = 160;
const SUBMENU_HEIGHT = 200;
const LEAVE_MS = 100;

export interface ChannelMenuActions {
  mayManageChannel: boolean;
  canManageChannels: boolean;
  onDelete: () => void;
  onNotificationSettings: () => void;
}

async function mute(channelId: string, duration: MuteDuration | 'unmute', texts: { done: string; failed: string }) {
  closeContextMenu();
  try {
    const result = await channelListPorts.get().notifications.muteChannel(channelId, duration);
    if (result.success) toast.success(texts.done);
    else toast.error(result.error || texts.failed);
  } catch {
    toast.error(texts.failed);
  }
}

function MuteItem({ channel }: { channel: Channel }) {
  const { t } = useLingui();
  const [open, setOpen] = useState<{ left: number; top: number } | null>(null);
  const leave = useRef<ReturnType<typeof setTimeout> | null>(null);
  const muted = channelListPorts.get().notifications.isChannelMuted(channel.id);
  const texts = { done: muted ? t`Channel unmuted` : t`Channel muted`, failed: t`Failed to mute channel` };
  if (muted) return <MenuItem onSelect={() => void mute(channel.id, 'unmute', texts)}>{t`Unmute Channel`}</MenuItem>;
  const durations: [string, MuteDuration][] = [
    [t`15 minutes`, '15m'],
    [t`1 hour`, '1h'],
    [t`3 hours`, '3h'],
    [t`8 hours`, '8h'],
    [t`24 hours`, '24h'],
    [t`Until I unmute`, 'permanent'],
  ];
  const stay = () => {
    if (leave.current) clearTimeout(leave.current);
  };
  const go = () => {
    stay();
    leave.current = setTimeout(() => setOpen(null), LEAVE_MS);
  };
  const show = (event: ReactMouseEvent<HTMLDivElement>) => {
    stay();
    const box = event.currentTarget.getBoundingClientRect();
    const fits = box.right + 2 + SUBMENU_WIDTH <= window.innerWidth;
    const top = box.top + SUBMENU_HEIGHT > window.innerHeight ? window.innerHeight - SUBMENU_HEIGHT - 8 : box.top;
    setOpen({ left: fits ? box.right + 2 : box.left - SUBMENU_WIDTH - 2, top });
  };
  return (
    <div onMouseEnter={show} onMouseLeave={go}>
      <MenuItem onSelect={() => void mute(channel.id, 'permanent', texts)}>{t`Mute Channel`}</MenuItem>
      {open && (
        <div className="vn-menu channel-mute-submenu" style={{ position: 'fixed', ...open }} onMouseEnter={stay} onMouseLeave={go}>
          {durations.map(([label, value]) => (
            <MenuItem key={value} onSelect={() => void mute(channel.id, value, texts)}>
              {label}
            </MenuItem>
          ))}
        </div>
      )}
    </div>
  );
}

function ChannelMenu({ channel, actions }: { channel: Channel; actions: ChannelMenuActions }) {
  const { t } = useLingui();
  const dialogs = channelListPorts.get().dialogs;
  const webhooks = actions.canManageChannels && ['text', 'announcement', undefined, ''].includes(channel.type);
  const run = (action: () => void) => () => {
    closeContextMenu();
    action();
  };
  return (
    <>
      {actions.mayManageChannel && <MenuItem onSelect={run(() => dialogs.editChannel(channel))}>{t`Edit Channel`}</MenuItem>}
      {actions.canManageChannels && (
        <MenuItem onSelect={run(() => dialogs.channelPermissions(channel))}>{t`Channel Permissions`}</MenuItem>
      )}
      {webhooks && <MenuItem onSelect={run(() => dialogs.channelWebhooks(channel))}>{t`Webhooks`}</MenuItem>}
      {(actions.mayManageChannel || actions.canManageChannels) && <MenuSeparator />}
      <MuteItem channel={channel} />
      <MenuItem onSelect={run(actions.onNotificationSettings)}>{t`Notification Settings`}</MenuItem>
      {actions.mayManageChannel && (
        <>
          <MenuSeparator />
          <MenuItem danger onSelect={run(actions.onDelete)}>
            {t`Delete Channel`}
          </MenuItem>
        </>
      )}
    </>
  );
}

export function openChannelMenu(event: ReactMouseEvent, channel: Channel, actions: ChannelMenuActions): void {
  openContextMenu(event, () => <ChannelMenu channel={channel} actions={actions} />);
}

export function openCategoryMenu(event: ReactMouseEvent, onEdit: () => void, onDelete: () => void): void {
  openContextMenu(event, () => <CategoryMenu onEdit={onEdit} onDelete={onDelete} />);
}

function CategoryMenu({ onEdit, onDelete }: { onEdit: () => void; onDelete: () => void }) {
  const { t } = useLingui();
  return (
    <>
      <MenuItem
        onSelect={() => {
          closeContextMenu();
          onEdit();
        }}
      >
        {t`Edit Category`}
      </MenuItem>
      <MenuItem
        danger
        onSelect={() => {
          closeContextMenu();
          onDelete();
        }}
      >
        {t`Delete Category`}
      </MenuItem>
    </>
  );
}
