// "Set Custom Status": the status, a text of at most 128 characters and a preview of both.
import { useLingui } from '@lingui/react/macro';
import { useId, useRef, useState } from 'react';
import { Dialog } from '../../components/Dialog';
import { toast } from '../../components/Toast';
import { getDefaultAvatar } from '../../lib/defaultAvatar';
import { useAuthStore } from '../auth';
import { statusLabel } from './labels';
import { PanelAvatar } from './PanelAvatar';
import { currentCustomStatus, CUSTOM_STATUS_MAX, saveCustomStatus, STATUSES, type CustomStatus } from './status';
import { StatusDot } from './StatusDot';

const FEW_LEFT = 20;

export function CustomStatusDialog({ onClose, avatarUrl }: { onClose: () => void; avatarUrl?: string | null }) {
  const { t } = useLingui();
  const name = useAuthStore((store) => store.user?.name || store.user?.username || '');
  const seed = useAuthStore((store) => store.user?.$id || store.user?.name || 'user');
  const [draft, setDraft] = useState<CustomStatus>(currentCustomStatus);
  const [saving, setSaving] = useState(false);
  const running = useRef(false);
  const left = CUSTOM_STATUS_MAX - draft.statusText.length;
  const id = useId();

  const save = async () => {
    if (running.current) return;
    running.current = true;
    setSaving(true);
    const result = await saveCustomStatus(draft);
    running.current = false;
    setSaving(false);
    if (result.success) {
      toast.success(t`Status updated`);
      onClose();
    } else {
      toast.error(t`Failed to update status`);
    }
  };

  return (
    <Dialog
      title={t`Set Custom Status`}
      onDismiss={onClose}
      dismissOnBackdrop
      className="vn-custom-status"
      actions={[
        { label: t`Clear Status`, kind: 'plain', onSelect: () => setDraft({ statusType: 'online', statusText: '', statusEmoji: '' }) },
        { label: t`Cancel`, kind: 'safe', onSelect: onClose },
        { label: saving ? t`Saving…` : t`Save Status`, kind: 'primary', onSelect: () => void save() },
      ]}
    >
      <div className="vn-custom-status-section">
        <span className="vn-field-label" id={`${id}-status`}>
          {t`Status`}
        </span>
        <div className="vn-custom-status-choices" role="group" aria-labelledby={`${id}-status`}>
          {STATUSES.map((status) => (
            <button
              key={status}
              type="button"
              className="vn-custom-status-choice"
              aria-pressed={draft.statusType === status}
              onClick={() => setDraft({ ...draft, statusType: status })}
            >
              <StatusDot status={status} />
              {statusLabel(status)}
            </button>
          ))}
        </div>
      </div>
      <div className="vn-custom-status-section">
        <label className="vn-field-label" htmlFor={`${id}-text`}>
          {t`Custom Status`}
        </label>
        <div className="vn-field-control">
          <input
            id={`${id}-text`}
            className="vn-field-input"
            placeholder={t`What's on your mind?`}
            maxLength={CUSTOM_STATUS_MAX}
            value={draft.statusText}
            aria-describedby={`${id}-left`}
            onChange={(event) => setDraft({ ...draft, statusText: event.target.value.slice(0, CUSTOM_STATUS_MAX) })}
          />
          <span id={`${id}-left`} className={left < FEW_LEFT ? 'vn-custom-status-left is-low' : 'vn-custom-status-left'}>
            {left}
          </span>
        </div>
      </div>
      <div className="vn-custom-status-preview" aria-label={t`Preview`}>
        <PanelAvatar src={avatarUrl} fallback={getDefaultAvatar(seed)} status={draft.statusType} size={40} />
        <div className="vn-custom-status-preview-text">
          <strong>{name || t`You`}</strong>
          <span>
            {draft.statusEmoji || draft.statusText
              ? `${draft.statusEmoji}${draft.statusEmoji && draft.statusText ? ' ' : ''}${draft.statusText}`
              : t`No status set`}
          </span>
        </div>
      </div>
    </Dialog>
  );
}
