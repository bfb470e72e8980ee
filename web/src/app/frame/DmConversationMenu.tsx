// "Delete Conversation" on a conversation row or an unread-DM rail button.
import { t } from '@lingui/core/macro';
import { Trans } from '@lingui/react/macro';
import type { MouseEvent } from 'react';
import { MenuItem } from '../../components/Menu';
import { toast } from '../../components/Toast';
import { framePorts } from '../../features/frame';
import { showConfirm } from '../services/alerts';
import { closeContextMenu, openContextMenu } from '../services/contextMenu';
import { navigateTo } from '../services/navigation';

async function deleteConversation(peerId: string, leaveTo: string): Promise<void> {
  const asked = await showConfirm(
    t`Delete Conversation`,
    t`Are you sure you want to delete this conversation? This will only remove it from your side.`,
    t`Delete`,
  );
  if (!asked.isConfirmed) return;
  const result = await framePorts.get().social.deleteConversation(peerId);
  if (!result.success) {
    toast.error(t`Failed to remove conversation`);
    return;
  }
  toast.success(t`Conversation removed`);
  if (window.location.pathname === `/dm/${peerId}`) navigateTo(leaveTo);
}

export function openConversationMenu(event: MouseEvent, peerId: string, leaveTo: string): void {
  openContextMenu(event, () => (
    <MenuItem
      danger
      onSelect={() => {
        closeContextMenu();
        void deleteConversation(peerId, leaveTo);
      }}
    >
      <Trans>Delete Conversation</Trans>
    </MenuItem>
  ));
}
