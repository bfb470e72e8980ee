// The server dialog of "Add a Server": create a server, or join one by an invite link or code.
// Narrower than 768 px it fills the screen with a back button.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { Button } from '../../components/Button';
import { Dialog } from '../../components/Dialog';
import { Field } from '../../components/Field';
import { toast } from '../../components/Toast';
import { app } from '../../lib/appPort';
import { config } from '../../lib/config';
import { pathSegment } from '../../lib/paths';
import { serverActions, useServerStore } from '../servers';
import { inviteCodeOf, joinByInvite } from './join';
import './ServerModal.css';

type Mode = 'create' | 'join';
type ServerType = 'public' | 'private';

/** The first field takes the focus once the dialog has placed its own. */
function useFirstFocus() {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
}

function openServer(serverId: string): void {
  app().navigateTo(`/servers/${pathSegment(serverId)}`);
}

function CreateForm({ formId, onDone, onBusy }: { formId: string; onDone: () => void; onBusy: (busy: boolean) => void }) {
  const { t } = useLingui();
  const storeError = useServerStore((store) => store.error);
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [type, setType] = useState<ServerType>('public');
  const [failed, setFailed] = useState(false);
  const running = useRef(false);
  const first = useFirstFocus();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === '' || running.current) return;
    running.current = true;
    onBusy(true);
    const result = await serverActions.createServer({ name: trimmed, description: description.trim(), type });
    running.current = false;
    onBusy(false);
    if (result.success && result.serverId) {
      onDone();
      openServer(result.serverId);
      return;
    }
    setFailed(true);
    toast.error(result.error || t`Failed to create server`);
  };

  return (
    <form id={formId} className="vn-server-modal-form" onSubmit={submit} noValidate>
      <Field
        label={t`Server Name`}
        placeholder={t`Enter a server name`}
        value={name}
        maxLength={100}
        required
        ref={first}
        onChange={(event) => setName(event.target.value)}
      />
      <Field
        label={t`Description (Optional)`}
        placeholder={t`What's your server about?`}
        value={description}
        onChange={(event) => setDescription(event.target.value)}
      />
      <fieldset className="vn-server-modal-types">
        <legend className="vn-field-label">{t`Server Type`}</legend>
        {(['public', 'private'] as const).map((value) => (
          <label key={value} className="vn-server-modal-type">
            <input type="radio" name="server-type" value={value} checked={type === value} onChange={() => setType(value)} />
            <span>{value === 'public' ? t`Public` : t`Private`}</span>
          </label>
        ))}
      </fieldset>
      {failed && storeError && (
        <p className="vn-server-modal-error" role="alert">
          {storeError}
        </p>
      )}
    </form>
  );
}

function JoinForm({ formId, onDone, onBusy }: { formId: string; onDone: () => void; onBusy: (busy: boolean) => void }) {
  const { t } = useLingui();
  const [invite, setInvite] = useState('');
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const first = useFirstFocus();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const code = inviteCodeOf(invite);
    if (code === '' || running.current) return;
    running.current = true;
    onBusy(true);
    setError(null);
    const outcome = await joinByInvite(code);
    running.current = false;
    onBusy(false);
    if (outcome.success) {
      toast.success(t`You've joined the server!`);
      onDone();
      openServer(outcome.serverId);
      return;
    }
    setError(outcome.error);
    app().showError(t`Join Failed`, outcome.error);
  };

  return (
    <form id={formId} className="vn-server-modal-form" onSubmit={submit} noValidate>
      <Field
        label={t`Invite Link or Code`}
        hint={t`Paste an invite link or code to join an existing server`}
        placeholder={`${config.appUrl}/invite/hTKzmak`}
        value={invite}
        ref={first}
        error={error}
        onChange={(event) => setInvite(event.target.value)}
      />
    </form>
  );
}

export function ServerModal({ onClose }: { onClose: () => void }) {
  const { t } = useLingui();
  const [mode, setMode] = useState<Mode>('create');
  const [busy, setBusy] = useState(false);
  const formId = useId();
  const create = mode === 'create';
  const Form = create ? CreateForm : JoinForm;
  const submitLabel = create ? (busy ? t`Creating...` : t`Create Server`) : busy ? t`Joining...` : t`Join Server`;

  return (
    <Dialog
      label={create ? t`Create Server` : t`Join Server`}
      onDismiss={onClose}
      dismissOnBackdrop
      actions={[]}
      className="vn-server-modal"
    >
      <button type="button" className="vn-server-modal-back" onClick={onClose}>
        <span aria-hidden="true">←</span> {t`Back`}
      </button>
      <header className="vn-server-modal-header">
        <h2 className="vn-dialog-title">{create ? t`Create Server` : t`Join Server`}</h2>
        <p>{create ? t`Start your community` : t`Enter an invite link`}</p>
      </header>
      <div className="vn-server-modal-modes" role="group" aria-label={t`What to do`}>
        {(['create', 'join'] as const).map((value) => (
          <button
            key={value}
            type="button"
            className="vn-server-modal-mode"
            aria-pressed={mode === value}
            disabled={busy}
            onClick={() => setMode(value)}
          >
            {value === 'create' ? t`Create` : t`Join`}
          </button>
        ))}
      </div>
      <Form key={mode} formId={formId} onDone={onClose} onBusy={setBusy} />
      <div className="vn-dialog-actions">
        <Button onClick={onClose}>{t`Cancel`}</Button>
        <Button variant="primary" type="submit" form={formId} busy={busy}>
          {submitLabel}
        </Button>
      </div>
    </Dialog>
  );
}
