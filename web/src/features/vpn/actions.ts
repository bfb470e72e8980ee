// The VPN store's actions: the guest device with the VPN service, the region list, and the tunnel
// brought up with the peer's configuration and down again. Failures land in lastError as text.
import { isDesktopShell } from '../../lib/bridge';
import { clock, sleep } from '../../lib/clock';
import {
  getPeer,
  getRegions,
  enrolGuest,
  releasePeer,
  requestPeer,
  refreshTokens,
  VpnApiError,
  type VpnTokens,
} from './api';
import { invokeNative } from './native';
import { engageIfVpnConnected, splitTunnelState } from './splitTunnel';
import { setVpn, vpnState } from './state';

const REFRESH_MARGIN_MS = 60_000;
const SPLIT_RECONNECT_PAUSE_MS = 250;
const STILL_ACTIVE =
  'Local tunnel is still active. Your PC may have no internet until it\'s torn down. Click "Force reset" to clean up.';

export interface VpnAvailability {
  available: boolean;
  install_hint: string;
  platform: string;
}

/** A failure's message; a shell command fails with its text, which is used as it is. */
export function failureMessage(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function localFailure(error: unknown, fallback: string): string {
  if (typeof error === 'string') return error;
  return (error instanceof Error && error.message) || fallback;
}

export function newDeviceId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `vornel-${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
}

export function guessPlatform(): string {
  if (typeof navigator === 'undefined') return 'other';
  const seen = (navigator.platform || navigator.userAgent).toLowerCase();
  if (['mac', 'iphone', 'ipad'].some((word) => seen.includes(word))) return 'ios';
  return seen.includes('android') ? 'android' : 'other';
}

function deviceName(): string {
  return typeof navigator === 'undefined' ? 'Vornel Desktop' : navigator.userAgent.slice(0, 128);
}

export function needsRefresh(tokens: VpnTokens, now = clock.now()): boolean {
  const expires = tokens.access_expires_at ? Date.parse(tokens.access_expires_at) : Number.NaN;
  return Number.isNaN(expires) || expires - now < REFRESH_MARGIN_MS;
}

// Read through a call: the state changes across the awaits, which narrowing cannot see.
const phase = () => vpnState.state;

function storedAccess(): string {
  const access = vpnState.tokens?.access;
  if (!access) throw new Error('The VPN service issued no access token');
  return access;
}

export async function ensureRegistered(): Promise<void> {
  if (vpnState.deviceId === null) setVpn({ deviceId: newDeviceId() });
  const deviceId = vpnState.deviceId as string;
  try {
    const answer = await enrolGuest(deviceId, guessPlatform(), undefined, deviceName());
    setVpn({ accountId: answer.account_id, tokens: answer.tokens, lastError: null });
  } catch (error) {
    setVpn({ lastError: `Guest registration failed: ${failureMessage(error)}` });
    throw error;
  }
}

/** A usable access token: the stored one, a refreshed one, or one of a new registration. */
export async function ensureAccessToken(): Promise<string> {
  if (vpnState.deviceId === null) {
    await ensureRegistered();
    return storedAccess();
  }
  const { tokens } = vpnState;
  if (tokens && !needsRefresh(tokens)) return tokens.access;
  if (tokens?.refresh) {
    try {
      const answer = await refreshTokens(tokens.refresh);
      setVpn({ tokens: answer.tokens });
      return storedAccess();
    } catch (error) {
      if (!(error instanceof VpnApiError && error.status === 401)) throw error;
    }
  }
  await ensureRegistered();
  return storedAccess();
}

export async function loadRegions(): Promise<void> {
  try {
    const list = await getRegions();
    setVpn({
      regions: Array.isArray(list.data) ? list.data : [],
      callerCountry: list.caller_country ?? null,
      nearestRegion: list.nearest_region ?? null,
      nearestAccessibleRegion: list.nearest_accessible_region ?? null,
    });
  } catch (error) {
    setVpn({ lastError: `Failed to load regions: ${failureMessage(error)}` });
  }
}

async function startTunnel(config: string, access: string, deviceId: string): Promise<void> {
  try {
    const split = splitTunnelState.wasRoutingActive || splitTunnelState.routingActive;
    await invokeNative('vpn_start', { config, splitTunnelEnabled: split });
  } catch (error) {
    releasePeer(access, deviceId).catch(() => undefined);
    throw new Error(localFailure(error, 'Failed to start the local WireGuard tunnel'));
  }
}

/**
 * Connects to the region given, else the nearest accessible one, else the one the service picks.
 * A tunnel that is up is taken down first; when that fails nothing new is started.
 */
export async function connectTo(region?: string): Promise<void> {
  if (phase() === 'connected') {
    await disconnectTunnel();
    if (phase() === 'error') throw new Error(vpnState.lastError ?? 'Failed to stop tunnel');
  }
  setVpn({ state: 'connecting', lastError: null });
  try {
    const access = await ensureAccessToken();
    const deviceId = vpnState.deviceId as string;
    const chosen = region ?? vpnState.nearestAccessibleRegion ?? undefined;
    const answer = await requestPeer(access, deviceId, chosen);
    await startTunnel(answer.config, access, deviceId);
    setVpn({
      config: answer.config,
      peer: {
        peer_id: answer.peer_id,
        assigned_ip: answer.assigned_ip,
        server: answer.server,
        expires_at: answer.expires_at,
      },
      preferredRegion: answer.server.region,
      state: 'connected',
      wasConnected: true,
    });
  } catch (error) {
    setVpn({ state: 'error', lastError: failureMessage(error) });
    throw error;
  }
  engageIfVpnConnected().catch(() => undefined);
}

export async function disconnectTunnel(): Promise<void> {
  const { tokens, deviceId } = vpnState;
  setVpn({ state: 'disconnecting', lastError: null });
  if (isDesktopShell) await invokeNative('vpn_split_engine_stop').catch(() => undefined);
  try {
    await invokeNative('vpn_stop');
  } catch (error) {
    setVpn({ state: 'error', lastError: `${localFailure(error, 'Failed to stop tunnel')}\n\n${STILL_ACTIVE}` });
    return;
  }
  if (tokens && deviceId) {
    try {
      await releasePeer(await ensureAccessToken(), deviceId);
    } catch (error) {
      setVpn({
        state: 'idle',
        peer: null,
        config: null,
        lastError: `Server cleanup pending (tunnel stopped locally): ${failureMessage(error)}`,
      });
      return;
    }
  }
  setVpn({ state: 'idle', peer: null, config: null, lastError: null, wasConnected: false });
}

async function availability(): Promise<VpnAvailability> {
  const none: VpnAvailability = { available: false, install_hint: '', platform: 'unknown' };
  if (!isDesktopShell) return none;
  try {
    return await invokeNative<VpnAvailability>('vpn_check_available');
  } catch {
    return none;
  }
}

export async function checkTunnelAvailable(): Promise<void> {
  const answer = await availability();
  setVpn({ tunnelAvailable: answer.available === true, tunnelInstallHint: answer.install_hint ?? '' });
}

export async function cancelConnect(): Promise<void> {
  if (isDesktopShell) await invokeNative('vpn_cancel_connect').catch(() => undefined);
  setVpn({ state: 'idle', peer: null, config: null, lastError: null, wasConnected: false });
}

export async function refreshPeer(): Promise<void> {
  const { deviceId, tokens } = vpnState;
  if (!deviceId || !tokens) return;
  const wasConnected = vpnState.state === 'connected';
  try {
    const peer = await getPeer(await ensureAccessToken(), deviceId);
    setVpn({ peer, ...(peer === null && wasConnected && { state: 'idle' as const }) });
  } catch {
    // The peer stays as it was known.
  }
}

export async function reconnectForSplitTunnelChange(): Promise<void> {
  if (phase() !== 'connected') return;
  const region = vpnState.preferredRegion ?? undefined;
  await disconnectTunnel();
  if (phase() === 'error') return;
  await sleep(SPLIT_RECONNECT_PAUSE_MS);
  await connectTo(region).catch(() => undefined);
}
