// A test page that hosts the real channel list beside nothing else, with the client's stores,
// gateway, dialogs, menus and toasts, against a local platform server; never part of the web client.
import { I18nProvider } from '@lingui/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { MemoryRouter } from 'react-router';
import { ToastArea } from '../../components/Toast';
import { ChannelList } from '../../app/frame/channelList/ChannelList';
import { ContextMenuHost } from '../../app/services/contextMenu';
import { ModalStack } from '../../app/services/modals';
import { showConfirm } from '../../app/services/alerts';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { authState, initialize, login } from '../../features/auth';
import { groupChannels } from '../../features/channelList';
import { channelActions, serverActions, serverStoreState } from '../../features/servers';
import type { Channel } from '../../lib/records/types';
import { applyStoredMode } from '../../features/theme';
import '../../app/app.css';
import { bootProbe } from '../boot';
import type { ChannelListProbe } from './types';

applyStoredMode();
bootProbe({
  showConfirm: async ({ title, message, confirmText }) => (await showConfirm(title, message, confirmText)).isConfirmed,
});
const queryClient = new QueryClient();
let shown = '';
let selected: string | null = null;
let showServer: (serverId: string) => void = () => undefined;

function Page() {
  const [serverId, setServerId] = useState('');
  showServer = setServerId;
  const server = serverStoreState.servers.find((entry) => entry.id === serverId) ?? null;
  if (!serverId) return null;
  return (
    <div style={{ display: 'flex', height: '100vh' }}>
      <ChannelList
        serverId={serverId}
        currentServer={server}
        onChannelSelect={(channel: Channel | null) => {
          selected = channel?.name ?? null;
          channelActions.setCurrentChannel(channel);
        }}
      />
    </div>
  );
}

createRoot(document.getElementById('root') as HTMLElement).render(
  <I18nProvider i18n={i18n}>
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <Page />
        <ModalStack />
        <ContextMenuHost />
        <ToastArea top={0} />
      </MemoryRouter>
    </QueryClientProvider>
  </I18nProvider>,
);

const probe: ChannelListProbe = {
  ready: Promise.all([activateEnglish(), initialize()]).then(() => undefined),
  login: (email, password) => login(email, password),
  state: () => ({
    signedIn: authState.isAuthenticated,
    bulkLoadedAt: serverStoreState._bulkDataLastLoadedAt,
    layout: groupChannels(shown, serverStoreState.serverChannels[shown] ?? [], serverStoreState.serverCategories[shown] ?? []).map(
      (group) => [group.name, group.channels.map((channel) => channel.name)],
    ),
    selected,
  }),
  show(serverId) {
    shown = serverId;
    serverActions.setCurrentServer(serverStoreState.servers.find((entry) => entry.id === serverId) ?? null);
    showServer(serverId);
  },
};
window.channelListProbe = probe;
