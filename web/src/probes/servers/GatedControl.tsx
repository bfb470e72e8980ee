// The gated control: only a member who may manage the current server is offered its settings,
// decided by the web client's own permission hook.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { useServerPermission } from '../../features/permissions';
import { useServerStore } from '../../features/servers';
import { PERMISSIONS } from '../../lib/permissions/permissions';

function ServerSettingsButton() {
  const serverId = useServerStore((store) => store.currentServer?.id ?? null);
  const { can } = useServerPermission(serverId, PERMISSIONS.MANAGE_SERVER);
  return can ? <button type="button">Server Settings</button> : null;
}

export function mountGatedControl(element: HTMLElement): void {
  createRoot(element).render(
    <QueryClientProvider client={new QueryClient()}>
      <ServerSettingsButton />
    </QueryClientProvider>,
  );
}
