// The Sessions tab: the account's signed-in devices, one page at a time, with revocation.
import { useLingui } from '@lingui/react/macro';
import { useCallback, useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { Button } from '../../../components/Button';
import { SkeletonRows } from '../../../components/Spinner';
import { toast } from '../../../components/Toast';
import { clock } from '../../../lib/clock';
import { getSessionId, logout } from '../../auth';
import { listSessions, logoutAllSessions, revokeSession } from './api';
import {
  sessionAge,
  sessionEntry,
  sessionPage,
  sortSessions,
  type SessionEntry,
} from './sessions';
import './security.css';

function SessionRow({ entry, onRevoke }: { entry: SessionEntry; onRevoke: (id: string) => void }) {
  const { t } = useLingui();
  return (
    <li className="vn-security-session" data-current={entry.isCurrent}>
      <span className="vn-security-session-icon" aria-hidden="true">{entry.os.icon}</span>
      <div className="vn-security-session-text">
        <p className="vn-security-session-name">
          {entry.browser.name}
          {t` on `}
          {entry.os.name}
          {entry.isCurrent && <span className="vn-security-badge is-on">{t`Current`}</span>}
        </p>
        <p className="vn-security-session-meta">
          {entry.location} · {entry.ip} · {sessionAge(entry, clock.now())}
        </p>
      </div>
      {!entry.isCurrent && (
        <button
          type="button"
          className="vn-security-icon-button"
          title={t`Logout this session`}
          aria-label={t`Logout this session`}
          onClick={() => onRevoke(entry.id)}
        >
          ⎋
        </button>
      )}
    </li>
  );
}

export function Sessions() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [entries, setEntries] = useState<SessionEntry[]>([]);
  const [page, setPage] = useState(1);
  const [loading, setLoading] = useState(true);

  const load = useCallback(async () => {
    setLoading(true);
    const outcome = await listSessions();
    setLoading(false);
    if (!outcome.ok) {
      toast.error(t`Failed to load sessions`);
      return;
    }
    const current = getSessionId();
    setEntries(sortSessions(outcome.value.map((raw) => sessionEntry(raw, current)).filter((e) => e !== null)));
  }, [t]);
  useEffect(() => {
    void load();
  }, [load, page]);

  const revoke = async (id: string) => {
    const outcome = await revokeSession(id);
    if (!outcome.ok) {
      toast.error(t`Failed to logout session`);
      return;
    }
    setEntries((current) => current.filter((entry) => entry.id !== id));
    toast.success(t`Session logged out successfully`);
  };
  const logoutAll = async () => {
    const outcome = await logoutAllSessions();
    if (!outcome.ok) {
      toast.error(t`Failed to logout all sessions`);
      return;
    }
    await logout();
    navigate('/login', { replace: true });
    toast.success(t`Logged out from all sessions`);
  };

  const shown = sessionPage(entries, page);
  const total = entries.length;
  return (
    <div className="vn-security">
      <div className="vn-security-box-head">
        <p>{t`Manage your active sessions and devices`}</p>
        <Button onClick={() => void load()} disabled={loading}>{loading ? t`Loading...` : t`Refresh`}</Button>
        {total > 0 && (
          <Button variant="danger" onClick={() => void logoutAll()}>{t`Logout All`}</Button>
        )}
      </div>
      {loading && total === 0 ? (
        <SkeletonRows rows={3} />
      ) : total === 0 ? (
        <p className="vn-security-empty">{t`No active sessions found`}</p>
      ) : (
        <ul className="vn-security-sessions" aria-label={t`Sessions`}>
          {shown.entries.map((entry) => (
            <SessionRow key={entry.id} entry={entry} onRevoke={(id) => void revoke(id)} />
          ))}
        </ul>
      )}
      {total > 10 && (
        <nav className="vn-security-pages" aria-label={t`Pages`}>
          <span>{t`Showing ${shown.first}-${shown.last} of ${total} sessions`}</span>
          <Button disabled={page <= 1 || loading} onClick={() => setPage(page - 1)}>{t`Previous`}</Button>
          <span>{t`Page ${page} of ${shown.pages}`}</span>
          <Button disabled={page >= shown.pages || loading} onClick={() => setPage(page + 1)}>{t`Next`}</Button>
        </nav>
      )}
      <section className="vn-security-box">
        <h3>{t`Security Tips`}</h3>
        <ul className="vn-security-tips">
          <li>{t`• If you see unfamiliar sessions, logout from them immediately`}</li>
          <li>{t`• Regularly review your active sessions`}</li>
          <li>{t`• Enable 2FA for additional security`}</li>
          <li>{t`• Always logout from public devices`}</li>
        </ul>
      </section>
    </div>
  );
}
