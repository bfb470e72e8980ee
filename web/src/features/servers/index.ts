// The server store: its state, its actions and the hook views read it through.
import { createStoreHook, type StoreView } from '../../lib/storeHook';
import { serverActions } from './actions';
import { serverStoreState, type ServerStoreState } from './state';

export type ServerStore = StoreView<ServerStoreState, typeof serverActions>;

export const useServerStore = createStoreHook(serverStoreState, serverActions);

export { serverActions, resetServerStore } from './actions';
export {
  bindServerAppServices,
  bindServerHandoffs,
  type ServerAppServices,
  type ServerHandoffs,
} from './handoffs';
export { handleSessionReady, hydrateServerEntry, readyProc } from './hydration';
export { serverProc } from './serverProc';
export { serverPendingNonces, serverStoreState, type ServerStoreState } from './state';
