// The VPN store's state. Five fields survive a restart in "vornel-vpn" (version 1); every change
// goes through setVpn, which writes the record at once.
import { proxy } from 'valtio';
import { isRecord } from '../../lib/guards';
import type { VpnPeer, VpnRegion, VpnTokens } from './api';
import { readStored, writeStored } from './persist';

export const VPN_STORAGE_KEY = 'vornel-vpn';
export const VPN_STORAGE_VERSION = 1;

export type VpnConnectionState = 'idle' | 'connecting' | 'connected' | 'disconnecting' | 'error';

export interface VpnState {
  deviceId: string | null;
  accountId: string | null;
  tokens: VpnTokens | null;
  preferredRegion: string | null;
  wasConnected: boolean;
  regions: VpnRegion[];
  callerCountry: string | null;
  nearestRegion: string | null;
  nearestAccessibleRegion: string | null;
  config: string | null;
  peer: VpnPeer | null;
  state: VpnConnectionState;
  lastError: string | null;
  tunnelAvailable: boolean;
  tunnelInstallHint: string;
  staleCleanupInProgress: boolean;
  staleDetected: boolean;
}

export function defaultVpnState(): VpnState {
  return {
    deviceId: null,
    accountId: null,
    tokens: null,
    preferredRegion: null,
    wasConnected: false,
    regions: [],
    callerCountry: null,
    nearestRegion: null,
    nearestAccessibleRegion: null,
    config: null,
    peer: null,
    state: 'idle',
    lastError: null,
    tunnelAvailable: false,
    tunnelInstallHint: '',
    staleCleanupInProgress: false,
    staleDetected: false,
  };
}

const textOrNull = (value: unknown): value is string | null => value === null || typeof value === 'string';

function isTokens(value: unknown): value is VpnTokens {
  return (
    isRecord(value) &&
    typeof value.access === 'string' &&
    typeof value.refresh === 'string' &&
    typeof value.access_expires_at === 'string'
  );
}

/** The stored fields that have the right form; the rest keep their defaults. */
function restoredFields(stored: Record<string, unknown>): Partial<VpnState> {
  const fields: Partial<VpnState> = {};
  if (textOrNull(stored.deviceId)) fields.deviceId = stored.deviceId;
  if (textOrNull(stored.accountId)) fields.accountId = stored.accountId;
  if (stored.tokens === null || isTokens(stored.tokens)) fields.tokens = stored.tokens;
  if (textOrNull(stored.preferredRegion)) fields.preferredRegion = stored.preferredRegion;
  if (typeof stored.wasConnected === 'boolean') fields.wasConnected = stored.wasConnected;
  return fields;
}

export function loadVpnState(): VpnState {
  const stored = readStored(VPN_STORAGE_KEY);
  // No migration exists: a record of another version is left for the next write to replace.
  if (!stored || stored.version !== VPN_STORAGE_VERSION) return defaultVpnState();
  return { ...defaultVpnState(), ...restoredFields(stored.state) };
}

export const vpnState = proxy<VpnState>(loadVpnState());

function persist(state: VpnState): void {
  const { deviceId, accountId, tokens, preferredRegion, wasConnected } = state;
  writeStored(VPN_STORAGE_KEY, { deviceId, accountId, tokens, preferredRegion, wasConnected }, VPN_STORAGE_VERSION);
}

export function setVpn(patch: Partial<VpnState>): void {
  Object.assign(vpnState, patch);
  persist(vpnState);
}
