// The menu of a rail server: invite, settings, notifications, profile, and delete or leave.
import { t } from '@lingui/core/macro';
import { Trans } from '@lingui/react/macro';
import type { MouseEvent } from 'react';
import { MenuItem, MenuSeparator } from '../../components/Menu';
import { signedInUserId } from '../../features/auth';
import { framePorts } from '../../features/frame';
import { useServerPermission } from '../../features/permissions';
import { PERMISSIONS } from '../../lib/permissions/permissions';
import { serverActions } from '../../features/servers';
import { config } from '../../lib/config';
import type { Server } from '../../lib/records/types';
import { showConfirm, showError, showSuccess } from '../services/alerts';
import { closeContextMenu, openContextMenu } from '../services/contextMenu';
import { navigateTo } from '../services/navigation';

async function copied(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export async function invitePeople(server: Server): Promise<void> {
  try {
    const known = server.inviteCode;
    if (known) {
      const url = `${config.appUrl}/invite/${known}`;
      if (await copied(url)) await showSuccess(t`Invite Copied`, t`Invite URL copied to clipboard!`);
      else await showSuccess(t`Invite URL`, url);
      return;
    }
    const made = await serverActions.generateInviteCode(server.id);
    if (!made.success || !made.inviteCode) {
      await showError(t`Generate Invite Failed`, t`Failed to generate invite code.`);
      return;
    }
    const url = `${config.appUrl}/invite/${made.inviteCode}`;
    if (await copied(url)) await showSuccess(t`Invite Copied`, t`Invite URL copied to clipboard!`);
    else await showSuccess(t`Invite Created`, t`Invite URL: ${url}`);
  } catch {
    await showError(t`Create Invite Failed`, t`Failed to create invite`);
  }
}

export async function deleteServerAsked(server: Server): Promise<void> {
  const name = server.name;
  const asked = await showConfirm(t`Delete Server?`, t`Are you sure you want to delete ${name}? This action cannot be undone.`, t`Delete`);
  if (!asked.isConfirmed) return;
  const result = await serverActions.deleteServer(server.id);
  if (result.success) {
    await showSuccess(t`Server Deleted`, t`${name} has been deleted successfully.`);
    navigateTo('/dashboard');
  } else {
    const reason = result.error || t`Unknown error`;
    await showError(t`Delete Failed`, t`Failed to delete ${name}. ${reason}`);
  }
}

export async function leaveServerAsked(server: Server): Promise<void> {
  const name = server.name;
  const asked = await showConfirm(t`Leave Server?`, t`Are you sure you want to leave ${name}?`, t`Leave`);
  if (!asked.isConfirmed) return;
  const result = await serverActions.leaveServer(server.id);
  if (result.success) navigateTo('/dashboard');
  else await showError(t`Error`, t`Failed to leave server. Please try again.`);
}

function ServerMenu({ server }: { server: Server }) {
  const { can } = useServerPermission(server.id, PERMISSIONS.MANAGE_SERVER);
  const owner = server.ownerId !== '' && server.ownerId === signedInUserId();
  const pick = (action: () => void) => () => {
    closeContextMenu();
    action();
  };
  return (
    <>
      <MenuItem onSelect={pick(() => void invitePeople(server))}>
        <Trans>Invite People</Trans>
      </MenuItem>
      {can && (
        <MenuItem onSelect={pick(() => navigateTo(`/servers/${server.id}/settings`))}>
          <Trans>Server Settings</Trans>
        </MenuItem>
      )}
      <MenuItem onSelect={pick(() => navigateTo(`/servers/${server.id}/settings?tab=notifications`))}>
        <Trans>Notification Settings</Trans>
      </MenuItem>
      <MenuItem onSelect={pick(() => framePorts.get().openServerProfile(server.id))}>
        <Trans>Server Profile</Trans>
      </MenuItem>
      <MenuSeparator />
      {owner ? (
        <MenuItem danger onSelect={pick(() => void deleteServerAsked(server))}>
          <Trans>Delete Server</Trans>
        </MenuItem>
      ) : (
        <MenuItem danger onSelect={pick(() => void leaveServerAsked(server))}>
          <Trans>Leave Server</Trans>
        </MenuItem>
      )}
    </>
  );
}

export function openServerMenu(event: MouseEvent, server: Server): void {
  openContextMenu(event, () => <ServerMenu server={server} />);
}
