// The gaming VPN: the VPN service client, the VPN store, start-up recovery and the split tunnel.
export { VpnApiError, type VpnPeer, type VpnRegion, type VpnRegionList, type VpnTokens } from './api';
export { invokeNative } from './native';
export { vpnState, type VpnConnectionState, type VpnState } from './state';
export { useVpnStore, vpnActions } from './store';
export { TUNNEL_INTERFACE } from './recovery';
export { SplitTunnelDialog, type SplitTunnelDialogProps } from './SplitTunnelDialog';
export {
  engageIfVpnConnected,
  splitTunnelActions,
  splitTunnelState,
  useSplitTunnelStore,
  type DesktopApp,
  type SplitMode,
  type SplitTunnelState,
} from './splitTunnel';
