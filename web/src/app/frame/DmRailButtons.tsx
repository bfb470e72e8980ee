// A rail button per DM peer with unread messages.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { UserAvatar } from '../../components/UserAvatar';
import { getUserById } from '../../features/auth';
import { badgeText } from '../../features/frame';
import { useServerStore } from '../../features/servers';
import { isSafeId } from '../../lib/paths';
import { navigateTo } from '../services/navigation';
import { openConversationMenu } from './DmConversationMenu';
import { useSocial } from './useSocial';

interface Peer {
  name: string;
  avatarUrl: string;
}

// Fetched once per peer for the page's life: the rail must not ask again on every render.
const fetched = new Map<string, Promise<Peer>>();

function fetchPeer(userId: string): Promise<Peer> {
  let found = fetched.get(userId);
  if (!found) {
    found = getUserById(userId).then(
      (user) => ({ name: user.name || user.username || 'Unknown User', avatarUrl: user.avatarUrl ?? '' }),
      () => ({ name: 'Unknown User', avatarUrl: '' }),
    );
    fetched.set(userId, found);
  }
  return found;
}

function DmRailButton({ userId, count, active }: { userId: string; count: number; active: boolean }) {
  const { t } = useLingui();
  const social = useSocial();
  const known = social.conversations.find((row) => row.peerId === userId);
  const friend = social.friendName(userId);
  const [peer, setPeer] = useState<Peer | null>(null);
  useEffect(() => {
    if (friend || known) return;
    let live = true;
    void fetchPeer(userId).then((found) => live && setPeer(found));
    return () => {
      live = false;
    };
  }, [userId, friend, known]);
  const name = friend ?? known?.name ?? peer?.name ?? t`Unknown User`;
  const avatarUrl = known?.avatarUrl ?? peer?.avatarUrl ?? '';
  return (
    <div className={`rail-item${active ? ' is-active' : ''}`}>
      <span className="rail-indicator" aria-hidden="true" />
      <button
        type="button"
        className="rail-button"
        title={t`${name} - ${count} unread messages`}
        aria-label={t`${name} - ${count} unread messages`}
        onClick={() => navigateTo(`/dm/${userId}`)}
        onContextMenu={(event) => openConversationMenu(event, userId, '/')}
      >
        <UserAvatar user={{ id: userId, name, avatarUrl }} size="md" />
      </button>
      <span className="rail-badge">{badgeText(count, 99)}</span>
    </div>
  );
}

export function DmRailButtons({ openDmId }: { openDmId: string | null }) {
  const counts = useServerStore((s) => s.dmUnreadCounts);
  const unread = Object.entries(counts).filter(([id, count]) => count > 0 && isSafeId(id));
  return (
    <>
      {unread.map(([id, count]) => (
        <DmRailButton key={id} userId={id} count={count} active={openDmId === id} />
      ))}
    </>
  );
}
