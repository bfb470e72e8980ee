// The Delete Account tab and its dialog: password, optional reason, the typed word; an account
// that still owns servers is told which ones first.
import { Trans, useLingui } from '@lingui/react/macro';
import { useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';
import { Button } from '../../../components/Button';
import { Field, PasswordField } from '../../../components/Field';
import { ServerIcon } from '../../../components/ServerIcon';
import { toast } from '../../../components/Toast';
import { AccountDeletionError, deleteAccount } from '../../auth';
import { confirmed, MAX_REASON, ownedServers, type OwnedServer } from './deletion';
import { Modal } from './Modal';
import './security.css';

function OwnedServersNotice({ servers, onClose }: { servers: OwnedServer[]; onClose: () => void }) {
  const { t } = useLingui();
  const count = servers.length;
  const plural = count === 1 ? '' : 's';
  return (
    <div className="vn-security-owned" role="alert">
      <p>
        <Trans>
          You still own <strong>{count}</strong> server{plural}. Transfer ownership or delete each one before deleting
          your account.
        </Trans>
      </p>
      <p>{t`This prevents members from being stranded on an ownerless server.`}</p>
      <ul className="vn-security-owned-list">
        {servers.map((server) => (
          <li key={server.id}>
            <ServerIcon server={{ name: server.name, icon: server.icon, iconUrl: undefined }} size="sm" />
            <span>{server.name}</span>
          </li>
        ))}
      </ul>
      <div className="vn-security-actions">
        <Button variant="primary" onClick={onClose}>{t`Got it`}</Button>
      </div>
    </div>
  );
}

function DeleteDialog({ onClose }: { onClose: () => void }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [reason, setReason] = useState('');
  const [word, setWord] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [owned, setOwned] = useState<OwnedServer[] | null>(null);
  const close = () => {
    if (!busy) onClose();
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!password || !confirmed(word) || busy) return;
    setBusy(true);
    setError(null);
    try {
      const { graceDays } = await deleteAccount(password, reason.trim() || undefined);
      toast.success(t`Account deletion scheduled.`);
      onClose();
      navigate('/login', {
        replace: true,
        state: { successMessage: t`Your account is scheduled for deletion. Sign in within ${graceDays} days to restore it.` },
      });
    } catch (failure) {
      setBusy(false);
      const servers = failure instanceof AccountDeletionError && failure.code === 'OWNS_SERVERS' ? ownedServers(failure.servers) : [];
      if (servers.length > 0) {
        setOwned(servers);
        return;
      }
      setError(failure instanceof Error && failure.message ? failure.message : t`Failed to delete account`);
    }
  };
  return (
    <Modal title={t`Delete account`} subtitle={t`This cannot be easily undone`} onDismiss={busy ? undefined : close}>
      {owned ? (
        <OwnedServersNotice servers={owned} onClose={onClose} />
      ) : (
        <form onSubmit={(event) => void submit(event)}>
          <p>
            <Trans>
              Your account will be scheduled for deletion. You have<strong> 14 days</strong> to change your mind — sign in
              before then and you'll be prompted to restore.
            </Trans>
          </p>
          <p>{t`After 14 days your profile, messages, friends, and uploads are permanently removed.`}</p>
          <PasswordField
            label={t`Current password`}
            placeholder={t`Enter your password`}
            autoComplete="current-password"
            required
            disabled={busy}
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
          <label className="vn-security-textarea">
            <span className="vn-field-label">{t`Reason (optional)`}</span>
            <textarea
              rows={3}
              disabled={busy}
              value={reason}
              placeholder={t`Let us know why you're leaving (optional)`}
              onChange={(event) => setReason(event.target.value.slice(0, MAX_REASON))}
            />
          </label>
          <Field
            label={t`Type DELETE to confirm`}
            placeholder="DELETE"
            autoComplete="off"
            disabled={busy}
            value={word}
            onChange={(event) => setWord(event.target.value)}
          />
          {error && (
            <p className="vn-security-error" role="alert">
              {error}
            </p>
          )}
          <div className="vn-security-actions">
            <Button type="button" disabled={busy} onClick={close}>{t`Cancel`}</Button>
            <Button type="submit" variant="danger" disabled={!password || !confirmed(word) || busy}>
              {busy ? t`Deleting…` : t`Delete my account`}
            </Button>
          </div>
        </form>
      )}
    </Modal>
  );
}

export function DeleteAccount() {
  const { t } = useLingui();
  const [open, setOpen] = useState(false);
  return (
    <div className="vn-security">
      <section className="vn-security-box vn-security-danger">
        <h3>{t`Delete your Vornel account`}</h3>
        <p className="vn-security-strong">{t`This is permanent after 14 days`}</p>
        <p>
          <Trans>
            Deleting your account immediately signs you out everywhere and hides your profile from everyone else. You
            have <strong>14 days</strong> to change your mind — sign in before then and you'll be prompted to restore.
          </Trans>
        </p>
        <p>{t`After 14 days the following are permanently removed:`}</p>
        <ul>
          <li>{t`Your profile, name, avatar, and bio`}</li>
          <li>{t`Your friends, blocks, and DM history on your side`}</li>
          <li>{t`Server memberships, saved messages, and notification preferences`}</li>
          <li>{t`Uploaded avatars and attachments you own`}</li>
          <li>{t`OAuth tokens, connected devices, and push subscriptions`}</li>
        </ul>
        <p>
          {t`Messages you sent in channels or DMs stay visible to their recipients, but render as “Deleted User” with no personal details.`}
        </p>
        <Button variant="danger" onClick={() => setOpen(true)}>{t`Delete account…`}</Button>
        <p className="vn-security-note">{t`You'll be asked to confirm with your password and type DELETE.`}</p>
      </section>
      {open && <DeleteDialog onClose={() => setOpen(false)} />}
    </div>
  );
}
