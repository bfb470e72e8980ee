// The bar over the timeline while messages are being selected: count, all, delete, leave.
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect } from 'react';
import { Button } from '../../components/Button';
import { toast } from '../../components/Toast';
import { app } from '../../lib/appPort';
import { bulkRemoveMessages, exitSelectionMode, selectAll, useMessageSelection, type Message } from '../messages';
import { bulkDeleteMessages } from './api';
import { shownMessageIds } from './timeline';

export function BulkSelectionBar({ channelId, serverId, messages }: { channelId: string; serverId: string; messages: readonly Message[] }) {
  const { t } = useLingui();
  const selected = useMessageSelection((store) => store.selectedIds);
  const count = selected.size;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') exitSelectionMode();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  const remove = async () => {
    const ids = [...selected];
    const sure = await app().showConfirm({ title: t`Delete ${count} message(s)?`, message: t`This cannot be undone.`, confirmText: t`Delete` });
    if (!sure) return;
    const result = await bulkDeleteMessages(channelId, serverId, ids);
    if (!result.success) {
      toast.error(t`Failed to delete messages`);
      return;
    }
    bulkRemoveMessages(channelId, ids);
    toast.success(t`Deleted ${ids.length} message(s)`);
    exitSelectionMode();
  };
  return (
    <div className="channel-bulk-bar" role="toolbar" aria-label={t`Selection`}>
      <span>{count === 0 ? t`Select messages` : t`${count} selected`}</span>
      <Button size="sm" onClick={() => selectAll(shownMessageIds(messages))}>
        <Trans>All</Trans>
      </Button>
      <Button size="sm" variant="danger" disabled={count === 0} onClick={() => void remove()}>
        <Trans>Delete</Trans>
      </Button>
      <button type="button" className="channel-header-button" aria-label={t`Cancel selection (Esc)`} title={t`Cancel selection (Esc)`} onClick={exitSelectionMode}>
        ×
      </button>
    </div>
  );
}
