// The right-hand panel of a conversation: the peer's profile, the relationship actions, the
// current activity, and what the two users share.
import { useLingui as useI18n } from '@lingui/react';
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
import { isRecord, text } from '../../lib/guards';
import { relativeTime } from '../messageText';
import { bannerStyle, birthdayText, gameIconUrl, lastSeenText, panelBackground, timeSpan } from './profileStyle';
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

const RECENT_SHOWN = 4;

function GenericGameIcon() {
  return (
    <svg className="dm-panel-game-icon" data-generic-icon="" viewBox="0 0 24 24" width={32} height={32} aria-hidden="true">
      <path
        fill="currentColor"
        d="M7 7h10a5 5 0 0 1 4.9 6l-.7 3.4a2.5 2.5 0 0 1-4.3 1.2L14.6 15H9.4l-2.3 2.6a2.5 2.5 0 0 1-4.3-1.2L2.1 13A5 5 0 0 1 7 7Zm0 3v1.5H5.5V13H7v1.5h1.5V13H10v-1.5H8.5V10H7Zm8.5 1a1 1 0 1 0 0 2 1 1 0 0 0 0-2Zm2.5-2a1 1 0 1 0 0 2 1 1 0 0 0 0-2Z"
      />
    </svg>
  );
}

/** The game's icon when both its parts are known and it loads, else the generic one. */
function GameIcon({ appId, iconHash }: { appId: unknown; iconHash: unknown }) {
  const url = gameIconUrl(config.apiBackend, appId, iconHash);
  const [failed, setFailed] = useState<string | null>(null);
  if (!url || failed === url) return <GenericGameIcon />;
  return <img className="dm-panel-game-icon" src={url} alt="" width={32} height={32} onError={() => setFailed(url)} />;
}

function RecentActivity({ entries }: { entries: unknown[] }) {
  const { t } = useLingui();
  const { i18n } = useI18n();
  const now = Date.now();
  const rows = entries.filter(isRecord).filter((entry) => text(entry.name)).slice(0, RECENT_SHOWN);
  if (rows.length === 0) return null;
  const length = (entry: Record<string, unknown>) => {
    const ended = typeof entry.endedAt === 'string' ? Date.parse(entry.endedAt) : Number.NaN;
    const started = text(entry.startedAt);
    if (Number.isNaN(ended)) return started && !Number.isNaN(Date.parse(started)) ? relativeTime(i18n, new Date(started), now) : '';
    const span = timeSpan(started, ended);
    if (!span) return '';
    const { hours, minutes } = span;
    if (span.total < 1) return t`< 1m`;
    if (hours === 0) return t`${minutes}m`;
    return minutes === 0 ? t`${hours}h` : t`${hours}h ${minutes}m`;
  };
  return (
    <section className="dm-panel-section">
      <h3>
        <Trans>Recent Activity</Trans>
      </h3>
      <ul className="dm-panel-activities">
        {rows.map((entry, index) => (
          <li key={`${text(entry.name)}-${text(entry.startedAt)}-${index}`}>
            <GameIcon appId={entry.appId} iconHash={entry.iconHash} />
            <span>{text(entry.name)}</span>
            <span className="dm-panel-more">{length(entry)}</span>
          </li>
        ))}
      </ul>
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
  const birthday = profile?.birthday ? birthdayText(profile.birthday) : null;
  const online = shown === 'online' || shown === 'idle' || shown === 'dnd';
  const reportName = name || username || t`User`;
  const activityType: string | null | undefined = presence?.activityType;
  const span = timeSpan(presence?.activityStartedAt, Date.now());
  let elapsed: string | null = null;
  if (span) {
    const { hours, minutes } = span;
    if (span.total < 1) elapsed = t`Just started`;
    else if (hours === 0) elapsed = t`for ${minutes}m`;
    else elapsed = minutes === 0 ? t`for ${hours}h` : t`for ${hours}h ${minutes}m`;
  }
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
        <section className="dm-panel-section dm-panel-activity">
          <GameIcon appId={presence.activityAppId} iconHash={presence.activityIconHash} />
          <p>
            {activityType === 'streaming'
              ? t`Streaming`
              : activityType === 'listening'
                ? t`Listening to`
                : activityType === 'watching'
                  ? t`Watching`
                  : t`Playing`}{' '}
            <strong>{presence.activityName}</strong>
            {elapsed && <span className="dm-panel-more"> {elapsed}</span>}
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
      <RecentActivity entries={profile?.recentActivities ?? []} />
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
