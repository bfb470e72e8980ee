// Start-up recovery and the manual force reset. A tunnel this shell still runs (the page was
// reloaded) is adopted; one left by an earlier run is cleaned up before any silent reconnect, so
// it is never brought up twice.
import { isDesktopShell } from '../../lib/bridge';
import { connectTo, failureMessage, refreshPeer } from './actions';
import { invokeNative } from './native';
import { enableRouting, splitTunnelState } from './splitTunnel';
import { setVpn, vpnState } from './state';

export const TUNNEL_INTERFACE = 'vornel-vpn';

interface TunnelStatus {
  status: string;
  tunnel_name: string;
}

async function restoreRouting(): Promise<void> {
  if (splitTunnelState.wasRoutingActive && !splitTunnelState.routingActive) {
    await enableRouting(TUNNEL_INTERFACE);
  }
}

async function silentReconnect(): Promise<void> {
  await restoreRouting().catch(() => undefined);
  await connectTo(vpnState.preferredRegion ?? undefined);
}

async function tunnelStillRunning(): Promise<boolean> {
  const answer = await invokeNative<TunnelStatus>('vpn_status').catch(() => null);
  return answer?.status === 'connected';
}

/** Cleans up a leftover tunnel; false when that failed and the recovery must stop. */
async function cleanUpStale(): Promise<boolean> {
  const stale = await invokeNative<boolean>('vpn_check_stale').catch(() => false);
  if (stale !== true) return true;
  setVpn({ staleDetected: true, staleCleanupInProgress: true });
  try {
    await invokeNative('vpn_cleanup_stale');
    setVpn({ staleDetected: false, staleCleanupInProgress: false, lastError: null });
    return true;
  } catch (error) {
    setVpn({
      staleCleanupInProgress: false,
      lastError: `Couldn't clean up leftover VPN tunnel: ${failureMessage(error)}`,
    });
    return false;
  }
}

export async function runStartupRecovery(): Promise<void> {
  if (!isDesktopShell) return;
  await invokeNative('vpn_split_engine_recover').catch(() => undefined);
  if (await tunnelStillRunning()) {
    setVpn({ state: 'connected' });
    void refreshPeer();
    return;
  }
  if (!(await cleanUpStale())) return;
  const allowed = await invokeNative<boolean>('vpn_can_reconnect_silently').then(
    (answer) => answer === true,
    () => true,
  );
  if (!allowed) return;
  const { wasConnected, deviceId, tokens } = vpnState;
  if (wasConnected && deviceId && tokens) silentReconnect().catch(() => undefined);
  else restoreRouting().catch(() => undefined);
}

export async function forceReset(): Promise<void> {
  if (!isDesktopShell) return;
  setVpn({ staleCleanupInProgress: true, lastError: null });
  try {
    await invokeNative('vpn_cleanup_stale');
  } catch (error) {
    setVpn({ staleCleanupInProgress: false, lastError: `Force reset failed: ${failureMessage(error)}` });
    throw error;
  }
  setVpn({
    state: 'idle',
    peer: null,
    config: null,
    lastError: null,
    staleCleanupInProgress: false,
    staleDetected: false,
  });
}
