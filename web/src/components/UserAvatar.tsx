// A person's picture (the default avatar when there is none or it fails), with the presence dot.
import { useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import { avatarSeed, getDefaultAvatar } from '../lib/defaultAvatar';
import { isSafeUrl } from '../lib/safeUrl';
import './UserAvatar.css';

const SIZES = { xs: 24, sm: 32, md: 40, lg: 64, xl: 96 } as const;
export type AvatarSize = keyof typeof SIZES;
export type DotStatus = 'online' | 'idle' | 'dnd' | 'offline';

export interface AvatarRecord {
  avatarUrl?: string | null;
  senderAvatar?: string | null;
  senderId?: string;
  $id?: string;
  id?: string;
  senderName?: string;
  name?: string;
  username?: string;
  isOnline?: boolean;
  status?: string;
}

export interface PresenceEntry {
  isOnline?: boolean;
  statusType?: string;
}

/** The dot to show: the presence entry decides when there is one, else the record's own flag. */
export function dotStatus(record: AvatarRecord, presence: PresenceEntry | undefined): DotStatus | null {
  if (presence) {
    const status = presence.statusType ?? 'online';
    if (status === 'invisible' || status === 'offline' || presence.isOnline === false) return null;
    return status === 'idle' || status === 'dnd' ? status : 'online';
  }
  return record.isOnline || record.status === 'online' ? 'online' : null;
}

export function UserAvatar({
  user,
  size = 'md',
  presence,
  showStatus = false,
  ringed = false,
}: {
  user: AvatarRecord;
  size?: AvatarSize;
  presence?: PresenceEntry;
  showStatus?: boolean;
  ringed?: boolean;
}) {
  const { t } = useLingui();
  const [failed, setFailed] = useState(false);
  const own = user.avatarUrl || user.senderAvatar;
  const fallback = getDefaultAvatar(avatarSeed(user));
  const src = own && !failed && isSafeUrl(own) ? own : fallback;
  const px = SIZES[size];
  const dot = showStatus ? dotStatus(user, presence) : null;
  const labels: Record<DotStatus, string> = { online: t`Online`, idle: t`Idle`, dnd: t`Do Not Disturb`, offline: t`Offline` };
  return (
    <span className={`vn-user-avatar${ringed ? ' is-ringed' : ''}`} style={{ width: px, height: px }}>
      <img src={src} alt="" width={px} height={px} onError={() => setFailed(true)} />
      {dot && <span className={`vn-status-dot is-${dot}`} role="img" aria-label={labels[dot]} title={labels[dot]} />}
    </span>
  );
}
