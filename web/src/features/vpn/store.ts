// useVpnStore: the VPN state with its actions, for views; other modules use the actions directly.
import { createStoreHook } from '../../lib/storeHook';
import {
  cancelConnect,
  checkTunnelAvailable,
  connectTo,
  disconnectTunnel,
  ensureRegistered,
  loadRegions,
  reconnectForSplitTunnelChange,
  refreshPeer,
} from './actions';
import { forceReset, runStartupRecovery } from './recovery';
import { vpnState } from './state';

export const vpnActions = {
  ensureRegistered,
  loadRegions,
  connectTo,
  disconnectTunnel,
  forceReset,
  checkTunnelAvailable,
  runStartupRecovery,
  refreshPeer,
  cancelConnect,
  reconnectForSplitTunnelChange,
};

export const useVpnStore = createStoreHook(vpnState, vpnActions);
