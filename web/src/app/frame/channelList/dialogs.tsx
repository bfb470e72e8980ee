// The channel list's own dialogs: a category's name and look, and a new channel's name and type.
import { useLingui } from '@lingui/react/macro';
import { useState, type FormEvent } from 'react';
import { Button } from '../../../components/Button';
import { Field } from '../../../components/Field';
import { Modal } from '../../../components/Modal';
import type { CategoryLook } from '../../../features/channelList';
import type { ChannelType } from '../../../lib/records/types';
import type { ModalProps } from '../../services/modals';

const COLOR = /^#[0-9a-fA-F]{6}$/;

export interface CategoryDialogProps {
  initial?: CategoryLook;
  onSave: (look: CategoryLook) => void;
}

export function CategoryDialog({ initial, onSave, onClose }: CategoryDialogProps & ModalProps) {
  const { t } = useLingui();
  const [name, setName] = useState(initial?.name ?? '');
  const [emoji, setEmoji] = useState(initial?.emoji ?? '');
  const [color, setColor] = useState(initial?.color ?? '');
  const colorOk = color === '' || COLOR.test(color);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!name.trim() || !colorOk) return;
    onClose();
    onSave({ name: name.trim(), emoji: emoji.trim() || undefined, color: color || undefined });
  };
  return (
    <Modal title={initial ? t`Edit Category` : t`Create Category`} onClose={onClose}>
      <form onSubmit={submit}>
        <Field label={t`Category Name`} value={name} maxLength={100} autoFocus onChange={(e) => setName(e.target.value)} />
        <Field label={t`Emoji`} value={emoji} maxLength={32} onChange={(e) => setEmoji(e.target.value)} />
        <Field
          label={t`Colour`}
          value={color}
          placeholder="#5865f2"
          error={colorOk ? undefined : t`A colour is written #rrggbb`}
          onChange={(e) => setColor(e.target.value)}
        />
        <div className="vn-dialog-actions">
          <Button onClick={onClose}>{t`Cancel`}</Button>
          <Button variant="primary" type="submit" disabled={!name.trim() || !colorOk}>
            {initial ? t`Save` : t`Create Category`}
          </Button>
        </div>
      </form>
    </Modal>
  );
}

export interface NewChannelFields {
  name: string;
  type: ChannelType;
}

const TYPES: readonly ChannelType[] = ['text', 'voice', 'video', 'announcement', 'calendar', 'tasks'];

export function CreateChannelDialog({ onCreate, onClose }: { onCreate: (fields: NewChannelFields) => void } & ModalProps) {
  const { t } = useLingui();
  const [name, setName] = useState('');
  const [type, setType] = useState<ChannelType>('text');
  const labels: Record<string, string> = {
    text: t`Text`,
    voice: t`Voice`,
    video: t`Video`,
    announcement: t`Announcement`,
    calendar: t`Calendar`,
    tasks: t`Tasks`,
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!name.trim()) return;
    onClose();
    onCreate({ name: name.trim(), type });
  };
  return (
    <Modal title={t`Create Channel`} onClose={onClose}>
      <form onSubmit={submit}>
        <fieldset className="cl-type-choice">
          <legend>{t`Channel Type`}</legend>
          {TYPES.map((entry) => (
            <label key={entry}>
              <input type="radio" name="channel-type" value={entry} checked={type === entry} onChange={() => setType(entry)} />
              {labels[entry]}
            </label>
          ))}
        </fieldset>
        <Field label={t`Channel Name`} value={name} maxLength={100} autoFocus onChange={(e) => setName(e.target.value)} />
        <div className="vn-dialog-actions">
          <Button onClick={onClose}>{t`Cancel`}</Button>
          <Button variant="primary" type="submit" disabled={!name.trim()}>
            {t`Create Channel`}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
