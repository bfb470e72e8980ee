// Shared set-up of the channel, unread and member tests: a signed-in user and requests that wait
// until the test answers them.
import { vi } from 'vitest';
import { registerSession } from '../../lib/api/apiFetch';
import type { Channel, User } from '../../lib/records/types';
import { authState } from '../auth';
import { permissionSession, resetPermissionState } from '../permissions/permissionStore';
import { resetServerStore } from './actions';
import { serverStoreState as state } from './state';
import { setServerChannels } from './state';
import { resetChannelState } from './channelActions';
import { setSilentPorts } from './testing/portsTestKit';
import { holdRequests, invalidated, ME, sent, server } from './testing/requests';
import { resetUnreadState } from './unread';

export {
  ctx,
  holdRequests,
  invalidated,
  ME,
  queryClient,
  sent,
  server,
  type Sent,
} from './testing/requests';

export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
}

export function channel(id: string, partial: Partial<Channel> = {}): Channel {
  return {
    id,
    serverId: 's1',
    name: `channel-${id}`,
    type: 'text',
    isLocked: false,
    isNsfw: false,
    termsText: '',
    termsRequired: false,
    slowModeSeconds: 0,
    userLimit: 0,
    ...partial,
  };
}

/** Server s1, current, with the given channels. */
export function withCurrentServer(channels: Channel[]): void {
  const s1 = server('s1', { channels: [...channels] });
  state.servers = [s1];
  state.currentServer = s1;
  setServerChannels({ s1: channels });
  state.channels = channels;
}

export function resetAll(): void {
  sent.length = 0;
  invalidated.length = 0;
  resetServerStore();
  resetPermissionState();
  resetChannelState();
  resetUnreadState();
  setSilentPorts();
  authState.user = { id: ME, $id: ME } as User;
  permissionSession.set(() => ME);
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  holdRequests();
}

export function tearDown(): void {
  vi.unstubAllGlobals();
  authState.user = null;
  registerSession(null);
}
