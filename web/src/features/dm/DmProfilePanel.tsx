// The right-hand panel of a conversation: the peer's profile, the relationship actions, the
// current activity, and what the two users share.
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { Button } from '../../components/Button';
import { UserAvatar, type PresenceEntry } from '../../components/UserAvatar';
import { app } from '../../lib/appPort';
import { config } from '../../lib/config';
import type { Presence } from '../../lib/records/types';
import { errorText, type Result } from '../../lib/result';
import {
  acceptFriendRequest,
  blockUser,
  fetchUserProfile,
  getMutualFriends,
  getMutualServers,
  rejectFriendRequest,
  removeFriend,
  sendFriendRequest,
  unblockUser,
  type UserProfile,
} from '../social';
import { ports } from './ports';
import { bannerStyle, birthdayText, gameIconUrl, lastSeenText, panelBackground } from './profileStyle';
import type { Recipient } from './recipient';
import { shownStatus, useStatusLabel } from './parts';

type Panel = 'friends' | 'blocked' | 'received' | 'sent' | 'none';

const panelOf = (status: string | null): Panel =>
  status === 'friends' ? 'friends' : status === 'blocked' || status === 'blocked_by' ? 'blocked' : status === 'pending' ? 'received' : status === 'sent' ? 'sent' : 'none';

interface Shared {
  id: string;
  name: string;
}

function useShared(peerId: string) {
  const [friends, setFriends] = useState<Shared[]>([]);
  const [servers, setServers] = useState<Shared[]>([]);
  useEffect(() => {
    let cancelled = false;
    const names = (rows: Record<string, unknown>[]) => rows.map((row) => ({ id: String(row.id ?? ''), name: String(row.name ?? row.username ?? '') }));
    void Promise.all([getMutualFriends(peerId), getMutualServers(peerId)]).then(([f, s]) => {
      if (cancelled) return;
      setFriends(names(f.data));
      setServers(names(s.data));
    });
    return () => {
      cancelled = true;
    };
  }, [peerId]);
  return { friends, servers };
}

function SharedList({ title, rows, open }: { title: string; rows: Shared[]; open: (id: string) => void }) {
  const more = rows.length - 5;
  return (
    <section className="dm-panel-section">
      <h3>
        {title} — {rows.length}
      </h3>
      <ul>
        {rows.slice(0, 5).map((row) => (
          <li key={row.id}>
            <button type="button" className="dm-panel-link" onClick={() => open(row.id)}>
              {row.name || 'S'}
            </button>
          </li>
        ))}
      </ul>
      {more > 0 && <p className="dm-panel-more">+{more} more</p>}
    </section>
  );
}

export function DmProfilePanel({
  peerId,
  recipient,
  presence,
  status,
  onStatus,
}: {
  peerId: string;
  recipient: Recipient;
  presence: Presence | undefined;
  status: string | null;
  onStatus: () => void;
}) {
  const { t } = useLingui();
  const [profile, setProfile] = useState<UserProfile | null>(null);
  const [panel, setPanel] = useState<Panel>(panelOf(status));
  const [running, setRunning] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const shared = useShared(peerId);
  useEffect(() => setPanel(panelOf(status)), [status]);
  useEffect(() => {
    let cancelled = false;
    setProfile(null);
    void fetchUserProfile(peerId)
      .then((found) => {
        if (!cancelled) setProfile(found);
      })
      .catch(() => undefined);
    return () => {
      cancelled = true;
    };
  }, [peerId]);
  const shown = shownStatus(presence as PresenceEntry | undefined, recipient);
  const label = useStatusLabel(shown);
  const name = profile?.name || recipient.name || t`Unknown User`;
  const username = profile?.username || recipient.username;

  const act = async (key: string, action: () => Promise<Result>, done: string, next: Panel) => {
    setRunning(key);
    setNotice(null);
    try {
      const result = await action();
      if (result.success) {
        setNotice(done);
        setPanel(next);
        onStatus();
      } else setNotice(result.error || t`Action failed. Try again.`);
    } catch (error) {
      setNotice(errorText(error, t`Action failed. Try again.`));
    } finally {
      setRunning(null);
    }
  };
  const button = (key: string, text: string, action: () => Promise<Result>, done: string, next: Panel, variant: 'primary' | 'secondary' | 'danger' = 'secondary') => (
    <Button size="sm" variant={variant} busy={running === key} disabled={running !== null && running !== key} onClick={() => void act(key, action, done, next)}>
      {text}
    </Button>
  );

  const background = panelBackground(profile ?? {});
  const icon = gameIconUrl(config.apiBackend, presence?.activityAppId, presence?.activityIconHash);
  const birthday = profile?.birthday ? birthdayText(profile.birthday) : null;
  const online = shown === 'online' || shown === 'idle' || shown === 'dnd';
  const reportName = name || username || t`User`;
  const activityType: string | null | undefined = presence?.activityType;
  return (
    <div className="dm-panel" style={background ? { background } : undefined}>
      <div className="dm-panel-banner" style={bannerStyle(profile ?? {})} />
      <div className="dm-panel-identity">
        <UserAvatar user={{ ...recipient, avatarUrl: profile?.avatarUrl || recipient.avatarUrl, id: peerId }} size="xl" ringed={online} />
        <span className="dm-panel-status">{label}</span>
        <h2>{name}</h2>
        <p className="dm-panel-username">
          {username && <>@{username}</>}
          {profile?.pronouns && <> · {profile.pronouns}</>}
        </p>
      </div>
      <div className="dm-panel-actions">
        {panel === 'friends' && button('remove', t`Unfriend`, () => removeFriend(peerId), t`Friend removed`, 'none')}
        {panel === 'none' && button('add', t`Add Friend`, () => sendFriendRequest(peerId), t`Friend request sent`, 'sent', 'primary')}
        {panel === 'sent' && (
          <Button size="sm" disabled>
            <Trans>Request Sent</Trans>
          </Button>
        )}
        {panel === 'received' && (
          <>
            {button('accept', t`Accept`, () => acceptFriendRequest(peerId), t`Friend request accepted`, 'friends', 'primary')}
            {button('reject', t`Reject`, () => rejectFriendRequest(peerId), t`Friend request rejected`, 'none')}
          </>
        )}
        {panel === 'blocked' && button('unblock', t`Unblock`, () => unblockUser(peerId), t`User unblocked`, 'none')}
        {panel !== 'blocked' && button('block', t`Block`, () => blockUser(peerId), t`User blocked`, 'blocked', 'danger')}
        <Button size="sm" disabled={running !== null} onClick={() => ports().openUserReport(peerId, reportName)}>
          <Trans>Report</Trans>
        </Button>
      </div>
      {notice && (
        <p className="dm-panel-notice" role="status">
          {notice}
        </p>
      )}
      {presence?.activityName && (
        <section className="dm-panel-section">
          {icon && <img src={icon} alt="" width={32} height={32} />}
          <p>
            {activityType === 'streaming'
              ? t`Streaming`
              : activityType === 'listening'
                ? t`Listening to`
                : activityType === 'watching'
                  ? t`Watching`
                  : t`Playing`}{' '}
            <strong>{presence.activityName}</strong>
          </p>
        </section>
      )}
      {(profile?.customStatus || profile?.statusText) && (
        <section className="dm-panel-section">
          <p>💬 {profile.statusText || profile.customStatus}</p>
        </section>
      )}
      {(profile?.bio || recipient.bio) && (
        <section className="dm-panel-section">
          <h3>
            <Trans>About Me</Trans>
          </h3>
          <p>{profile?.bio || recipient.bio}</p>
        </section>
      )}
      {birthday && (
        <section className="dm-panel-section">
          <h3>
            <Trans>Birthday</Trans>
          </h3>
          <p>{birthday}</p>
        </section>
      )}
      <section className="dm-panel-section">
        <h3>
          <Trans>Info</Trans>
        </h3>
        <p>
          <Trans>Last seen</Trans>: {online ? t`Online now` : lastSeenText(profile?.lastSeen || presence?.lastSeen || '', Date.now())}
        </p>
      </section>
      <SharedList title={t`Mutual Friends`} rows={shared.friends} open={(id) => app().navigateTo(`/dm/${encodeURIComponent(id)}`)} />
      <SharedList title={t`Mutual Servers`} rows={shared.servers} open={(id) => app().navigateTo(`/server/${encodeURIComponent(id)}`)} />
    </div>
  );
}
