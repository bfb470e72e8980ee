// The VPN service client: one request per operation, every failure a VpnApiError. It keeps no
// state and never retries; the store decides what a failure means.
import { config } from '../../lib/config';
import { isRecord } from '../../lib/guards';

export interface VpnTokens {
  access: string;
  refresh: string;
  /** ISO 8601 date-time. */
  access_expires_at: string;
}

export interface VpnGateway {
  host: string;
}

export interface VpnRegion {
  region: string;
  gateways?: VpnGateway[];
  accessible_to_you: boolean;
  distance_km?: number | null;
  country_code?: string | null;
  flag?: string;
  premium_only: boolean;
  load_pct: number;
}

export interface VpnRegionList {
  data: VpnRegion[];
  caller_country: string;
  nearest_region: string | null;
  nearest_accessible_region: string | null;
}

export interface VpnPeer {
  peer_id: unknown;
  assigned_ip: string;
  server: { region: string; host: string };
  expires_at: unknown;
}

export interface VpnConnectAnswer extends VpnPeer {
  config: string;
}

export interface VpnRegistration {
  account_id: string;
  tokens: VpnTokens;
}

export class VpnApiError extends Error {
  readonly status: number;
  readonly code: string;
  // Declared only: the field exists only when the answer had details.
  declare readonly details?: unknown;

  constructor(message: string, status: number, code: string, details?: unknown) {
    super(message);
    this.name = 'VpnApiError';
    this.status = status;
    this.code = code;
    if (details !== undefined) Object.defineProperty(this, 'details', { value: details, enumerable: true });
  }
}

export interface VpnRequestOptions {
  method?: string;
  body?: unknown;
  token?: string;
}

function failureOf(status: number, value: unknown): VpnApiError {
  const body = isRecord(value) ? value : {};
  const message = typeof body.message === 'string' ? body.message : `HTTP ${status}`;
  const code = typeof body.error === 'string' ? body.error : 'unknown';
  return new VpnApiError(message, status, code, body.details);
}

function parsed(text: string): unknown {
  if (text === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

export async function vpnRequest<T>(path: string, options: VpnRequestOptions = {}): Promise<T> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  const init: RequestInit = { method: options.method ?? 'GET', headers };
  if (options.body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(options.body);
  }
  if (options.token) headers.Authorization = `Bearer ${options.token}`;

  let response: Response;
  try {
    response = await fetch(`${config.vpnApiBase}${path}`, init);
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    throw new VpnApiError(message, 0, 'network_error');
  }
  if (response.status === 204) return undefined as T;
  const value = parsed(await response.text());
  if (response.status < 200 || response.status > 299) throw failureOf(response.status, value);
  return value as T;
}

/** Only the fields that hold a value: an absent field is left out of the JSON text. */
function present(fields: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== undefined));
}

export function getRegions(): Promise<VpnRegionList> {
  return vpnRequest('/regions');
}

/** POST /register. Not named "register…": that prefix marks the binders only the composition root may call. */
export function enrolGuest(
  deviceId: string,
  platform: string,
  attestationToken: string = config.vpnAttestation,
  deviceName?: string,
): Promise<VpnRegistration> {
  return vpnRequest('/register', {
    method: 'POST',
    body: present({
      device_id: deviceId,
      platform,
      attestation_token: attestationToken,
      device_name: deviceName,
    }),
  });
}

export function refreshTokens(refreshToken: string): Promise<{ tokens: VpnTokens }> {
  return vpnRequest('/auth/refresh', { method: 'POST', body: { refresh_token: refreshToken } });
}

export function requestPeer(
  access: string,
  deviceId: string,
  region?: string,
  deviceName?: string,
  platform = 'other',
): Promise<VpnConnectAnswer> {
  return vpnRequest('/connect', {
    method: 'POST',
    token: access,
    body: present({ device_id: deviceId, region, device_name: deviceName, platform }),
  });
}

export async function releasePeer(access: string, deviceId: string): Promise<void> {
  await vpnRequest('/disconnect', { method: 'POST', token: access, body: { device_id: deviceId } });
}

export async function getPeer(access: string, deviceId: string): Promise<VpnPeer | null> {
  try {
    return await vpnRequest<VpnPeer>(`/peer?device_id=${encodeURIComponent(deviceId)}`, { token: access });
  } catch (error) {
    if (error instanceof VpnApiError && error.status === 404) return null;
    throw error;
  }
}
