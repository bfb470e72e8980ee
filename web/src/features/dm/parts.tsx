// The conversation's header, empty state and relationship bar.
import { Trans, useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import { Button } from '../../components/Button';
import { toast } from '../../components/Toast';
import { UserAvatar, type PresenceEntry } from '../../components/UserAvatar';
import type { Result } from '../../lib/result';
import { acceptFriendRequest, blockUser, sendFriendRequest } from '../social';
import type { Recipient } from './recipient';

export const DM_DRAG_TYPE = 'application/x-vornel-dm';

export type ShownStatus = 'online' | 'idle' | 'dnd' | 'invisible' | 'offline';

export function shownStatus(presence: PresenceEntry | undefined, recipient: Recipient | null): ShownStatus {
  const type = presence?.statusType;
  if (type === 'online' || type === 'idle' || type === 'dnd' || type === 'invisible' || type === 'offline') return type;
  if (presence?.isOnline) return 'online';
  return recipient?.status === 'online' ? 'online' : 'offline';
}

export function useStatusLabel(status: ShownStatus): string {
  const { t } = useLingui();
  const labels: Record<ShownStatus, string> = {
    online: t`Online`,
    idle: t`Idle`,
    dnd: t`Do Not Disturb`,
    invisible: t`Offline`,
    offline: t`Offline`,
  };
  return labels[status];
}

export interface HeaderProps {
  peerId: string;
  recipient: Recipient;
  presence: PresenceEntry | undefined;
  statusText: string;
  narrow: boolean;
  panelShown: boolean;
  searchOpen: boolean;
  callButton: React.ReactNode;
  onBack: () => void;
  onProfile: () => void;
  onTogglePanel: () => void;
  onSearch: () => void;
}

export function DirectMessageHeader(props: HeaderProps) {
  const { t } = useLingui();
  const status = shownStatus(props.presence, props.recipient);
  const label = useStatusLabel(status);
  const name = props.recipient.name || props.recipient.username;
  const onDragStart = (event: React.DragEvent) => {
    event.dataTransfer.setData(DM_DRAG_TYPE, JSON.stringify({ userId: props.peerId }));
    event.dataTransfer.setData('text/plain', `vornel-dm:${props.peerId}`);
    event.dataTransfer.effectAllowed = 'copy';
  };
  return (
    <header className="dm-header">
      <div className="dm-header-left">
        {props.narrow && (
          <button type="button" className="dm-icon-button" aria-label={t`Go back`} onClick={props.onBack}>
            ‹
          </button>
        )}
        <div className="dm-header-peer" draggable onDragStart={onDragStart}>
          <button type="button" className="dm-header-avatar" aria-label={t`View profile`} onClick={props.onProfile}>
            <UserAvatar user={{ ...props.recipient, id: props.peerId }} size="xs" presence={props.presence} showStatus />
          </button>
          <button type="button" className="dm-header-name" onClick={props.onProfile}>
            {name}
          </button>
        </div>
        {!props.narrow && (
          <span className="dm-header-status">
            <span className={`vn-status-dot is-${status === 'invisible' ? 'offline' : status}`} aria-hidden="true" />
            {props.statusText || label}
          </span>
        )}
      </div>
      <div className="dm-header-right">
        {props.callButton}
        <button type="button" className="dm-icon-button" onClick={props.onTogglePanel}>
          {props.panelShown ? <Trans>Hide User Info</Trans> : <Trans>Show User Info</Trans>}
        </button>
        {!props.narrow && (
          <button
            type="button"
            className={`dm-search-button${props.searchOpen ? ' is-open' : ''}`}
            title={t`Search Messages`}
            onClick={props.onSearch}
          >
            <Trans>Search</Trans>
          </button>
        )}
      </div>
    </header>
  );
}

export function EmptyConversation({ recipient, peerId, presence }: { recipient: Recipient; peerId: string; presence: PresenceEntry | undefined }) {
  const name = recipient.name || 'User';
  const shown = recipient.name || 'this user';
  return (
    <div className="dm-empty">
      <UserAvatar user={{ ...recipient, id: peerId }} size="xl" presence={presence} showStatus={presence !== undefined} />
      <h2>{name}</h2>
      {recipient.username && <p className="dm-empty-username">@{recipient.username}</p>}
      <p>
        <Trans>
          This is the beginning of your direct message history with <strong>{shown}</strong>.
        </Trans>
      </p>
      <p className="dm-empty-hint">
        <Trans>Say hello to start the conversation</Trans>
      </p>
    </div>
  );
}

async function outcome(action: Promise<Result>): Promise<boolean> {
  try {
    return (await action).success;
  } catch {
    return false;
  }
}

export function DmRelationshipBar({ peerId, status, name }: { peerId: string; status: string; name: string }) {
  const { t } = useLingui();
  const [busy, setBusy] = useState(false);
  const run = async (action: () => Promise<Result>, done: string, failed: string) => {
    setBusy(true);
    const ok = await outcome(action());
    setBusy(false);
    if (ok) toast.success(done);
    else toast.error(failed);
  };
  if (status === 'sent') {
    const shown = name || t`this user`;
    return (
      <div className="dm-relationship" role="status">
        <span>
          <Trans>Friend request sent to {shown}.</Trans>
        </span>
        <span className="dm-relationship-pending">
          <Trans>Pending</Trans>
        </span>
      </div>
    );
  }
  const pending = status === 'pending';
  return (
    <div className="dm-relationship" role="status">
      <span>
        <strong>{name || t`This user`}</strong>{' '}
        {pending ? <Trans>wants to be your friend.</Trans> : <Trans>is not on your friend list.</Trans>}
      </span>
      <span className="dm-relationship-actions">
        {pending ? (
          <Button size="sm" variant="primary" disabled={busy} onClick={() => void run(() => acceptFriendRequest(peerId), t`Friend added`, t`Failed`)}>
            <Trans>Accept</Trans>
          </Button>
        ) : (
          <Button
            size="sm"
            variant="primary"
            disabled={busy}
            onClick={() => void run(() => sendFriendRequest(peerId), t`Friend request sent`, t`Failed to send request`)}
          >
            <Trans>Add Friend</Trans>
          </Button>
        )}
        <Button size="sm" disabled={busy} onClick={() => void run(() => blockUser(peerId), t`User blocked`, t`Failed to block user`)}>
          <Trans>Block</Trans>
        </Button>
      </span>
    </div>
  );
}
