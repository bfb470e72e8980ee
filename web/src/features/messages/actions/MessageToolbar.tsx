// The hover toolbar of a message on desktop: reply, reaction, and for the user's own message edit,
// and delete for the own message or with the manage right.
import { useLingui } from '@lingui/react/macro';
import { Tooltip } from '../../../components/Tooltip';
import { DeleteIcon, EditIcon, ReactionIcon, ReplyIcon } from './icons';
import './actions.css';

export interface ToolbarProps {
  isOwn: boolean;
  canManage: boolean;
  canReact: boolean;
  onReply: () => void;
  onReact: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

export function MessageToolbar({ isOwn, canManage, canReact, onReply, onReact, onEdit, onDelete }: ToolbarProps) {
  const { t } = useLingui();
  const reactTip = canReact ? t`Add Reaction` : t`You don't have permission to add reactions`;
  return (
    <div className="message-toolbar" role="toolbar" aria-label={t`Message tools`}>
      <Tooltip text={t`Reply`}>
        <button type="button" className="message-tool" aria-label={t`Reply`} onClick={onReply}>
          <ReplyIcon />
        </button>
      </Tooltip>
      <Tooltip text={reactTip}>
        <button type="button" className="message-tool" aria-label={t`Add Reaction`} disabled={!canReact} onClick={onReact}>
          <ReactionIcon />
        </button>
      </Tooltip>
      {isOwn && (
        <Tooltip text={t`Edit`}>
          <button type="button" className="message-tool" aria-label={t`Edit`} onClick={onEdit}>
            <EditIcon />
          </button>
        </Tooltip>
      )}
      {(isOwn || canManage) && (
        <Tooltip text={isOwn ? t`Delete your message` : t`Delete message (Admin)`}>
          <button type="button" className="message-tool message-tool-danger" aria-label={t`Delete`} onClick={onDelete}>
            <DeleteIcon />
          </button>
        </Tooltip>
      )}
    </div>
  );
}
