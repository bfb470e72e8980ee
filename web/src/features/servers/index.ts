// The server store: its state, its actions and the hook views read it through.
import { useSnapshot } from 'valtio';
import { serverActions } from './actions';
import { serverStoreState, type ServerStoreState } from './state';

export type ServerStore = Readonly<ServerStoreState> & typeof serverActions;

export function useServerStore(): ServerStore;
export function useServerStore<T>(selector: (store: ServerStore) => T): T;
export function useServerStore<T>(selector?: (store: ServerStore) => T): ServerStore | T {
  const snapshot = useSnapshot(serverStoreState) as Readonly<ServerStoreState>;
  const store = { ...snapshot, ...serverActions };
  return selector ? selector(store) : store;
}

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
