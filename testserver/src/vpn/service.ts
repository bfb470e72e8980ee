// The VPN service stand-in under /vpn/api/v1: guest devices, regions and WireGuard peers. Devices
// and peers live in memory; tokens are signed, so a device stays signed in across a restart that
// keeps the key, and its next connect makes a new peer.
import { randomBytes } from 'node:crypto';
import { isIP } from 'node:net';
import type { Reply } from '../http';
import { createDeviceTokenSigner, type DeviceClaims, type DeviceTokenSigner, type TokenKind } from './deviceTokens';
import { defaultRegions, publicRegion, wireguardKeyPair, type RegionSetting } from './regions';

export const VPN_PREFIX = '/vpn/api/v1';
export const DEFAULT_ATTESTATION = 'vornel-desktop-integrate';
const DEFAULT_ACCESS_SECONDS = 3600;
const DEFAULT_REFRESH_SECONDS = 30 * 24 * 3600;
const PEER_HOURS = 24;
const MAX_DEVICE_ID = 128;

export interface VpnFault {
  path: string;
  status: number;
  error: string | null;
  message: string | null;
  details: unknown;
  /** "html" answers an HTML page, "empty" no body at all. */
  body: 'json' | 'html' | 'empty';
  /** No answer: the connection is closed. */
  drop: boolean;
  holdMs: number;
  remaining: number;
}

interface Device {
  accountId: string;
  platform: string;
  name: string | null;
  accessGen: number;
  refreshGen: number;
}

export interface Peer {
  peer_id: string;
  device_id: string;
  assigned_ip: string;
  server: { region: string; host: string };
  expires_at: string;
  /** The device's WireGuard public key, for a test's real gateway. */
  public_key: string;
}

export interface VpnSettings {
  attestation: string;
  accessSeconds: number;
  refreshSeconds: number;
  callerCountry: string;
  /** Null: the first region in the list. */
  nearestRegion: string | null;
}

function vpnFailure(status: number, error: string, message: string, details?: unknown): Reply {
  return { status, body: { error, message, ...(details !== undefined && { details }) } };
}

const isText = (value: unknown, max: number): value is string =>
  typeof value === 'string' && value.length >= 1 && value.length <= max;

function endpoint(host: string, port: number): string {
  return isIP(host) === 6 ? `[${host}]:${port}` : `${host}:${port}`;
}

export class VpnService {
  readonly signer: DeviceTokenSigner;
  regions: RegionSetting[] = defaultRegions();
  settings: VpnSettings = this.defaultSettings();
  devices = new Map<string, Device>();
  peers = new Map<string, Peer>();
  faults: VpnFault[] = [];

  constructor(key?: Buffer, readonly now: () => number = () => Date.now()) {
    this.signer = createDeviceTokenSigner(key);
  }

  private defaultSettings(): VpnSettings {
    return {
      attestation: DEFAULT_ATTESTATION,
      accessSeconds: DEFAULT_ACCESS_SECONDS,
      refreshSeconds: DEFAULT_REFRESH_SECONDS,
      callerCountry: 'DE',
      nearestRegion: null,
    };
  }

  reset(): void {
    this.regions = defaultRegions();
    this.settings = this.defaultSettings();
    this.devices.clear();
    this.peers.clear();
    this.faults = [];
  }

  takeFault(path: string): VpnFault | null {
    const fault = this.faults.find((f) => f.path === path);
    if (!fault) return null;
    fault.remaining -= 1;
    if (fault.remaining <= 0) this.faults = this.faults.filter((f) => f !== fault);
    return fault;
  }

  /** Raises the device's generations: every access token, or every token, issued before stops working. */
  revoke(deviceId: string, which: 'access' | 'all'): boolean {
    const device = this.devices.get(deviceId);
    if (!device) return false;
    device.accessGen += 1;
    if (which === 'all') device.refreshGen += 1;
    return true;
  }

  private issue(deviceId: string, device: Device) {
    const now = this.now();
    const accessExp = now + this.settings.accessSeconds * 1000;
    const sign = (kind: TokenKind, exp: number, gen: number) => this.signer.sign({ kind, device: deviceId, exp, gen });
    return {
      access: sign('access', accessExp, device.accessGen),
      refresh: sign('refresh', now + this.settings.refreshSeconds * 1000, device.refreshGen),
      access_expires_at: new Date(accessExp).toISOString(),
    };
  }

  /** The device a token names, known or (after a restart) taken up again at the token's generation. */
  private deviceOf(claims: DeviceClaims): Device | null {
    let device = this.devices.get(claims.device);
    if (!device) {
      device = {
        accountId: `guest-${randomBytes(8).toString('hex')}`,
        platform: 'other',
        name: null,
        accessGen: claims.kind === 'access' ? claims.gen : 0,
        refreshGen: claims.kind === 'refresh' ? claims.gen : 0,
      };
      this.devices.set(claims.device, device);
    }
    const current = claims.kind === 'access' ? device.accessGen : device.refreshGen;
    return claims.gen === current ? device : null;
  }

  private authorise(authorization: string | undefined, deviceId: unknown): string | Reply {
    const token = /^Bearer (\S+)$/.exec(authorization ?? '')?.[1];
    if (!token) return vpnFailure(401, 'unauthorized', 'Missing bearer token');
    const claims = this.signer.verify(token, 'access', this.now());
    if (!claims || !this.deviceOf(claims)) {
      return vpnFailure(401, 'invalid_token', 'Access token is invalid or expired');
    }
    if (!isText(deviceId, MAX_DEVICE_ID)) return vpnFailure(400, 'invalid_request', 'device_id is required');
    if (deviceId !== claims.device) return vpnFailure(403, 'device_mismatch', 'The token belongs to another device');
    return deviceId;
  }

  regionList(): Reply {
    const accessible = this.regions.find((r) => r.accessible_to_you) ?? null;
    const nearest = this.settings.nearestRegion ?? this.regions[0]?.region ?? null;
    return {
      status: 200,
      body: {
        data: this.regions.map(publicRegion),
        caller_country: this.settings.callerCountry,
        nearest_region: nearest,
        nearest_accessible_region: accessible?.region ?? null,
      },
    };
  }

  register(body: Record<string, unknown>): Reply {
    const { device_id: deviceId, platform, attestation_token: attestation, device_name: name } = body;
    if (!isText(deviceId, MAX_DEVICE_ID)) return vpnFailure(400, 'invalid_request', 'device_id is required');
    if (!isText(platform, 32)) return vpnFailure(400, 'invalid_request', 'platform is required');
    if (name !== undefined && name !== null && !isText(name, 256)) {
      return vpnFailure(400, 'invalid_request', 'device_name must be text');
    }
    if (attestation !== this.settings.attestation) {
      return vpnFailure(403, 'attestation_failed', 'Client attestation failed');
    }
    const known = this.devices.get(deviceId);
    const device: Device = {
      accountId: known?.accountId ?? `guest-${randomBytes(8).toString('hex')}`,
      platform,
      name: typeof name === 'string' ? name : null,
      accessGen: known?.accessGen ?? 0,
      refreshGen: known?.refreshGen ?? 0,
    };
    this.devices.set(deviceId, device);
    return { status: 200, body: { account_id: device.accountId, tokens: this.issue(deviceId, device) } };
  }

  refresh(body: Record<string, unknown>): Reply {
    const token = body.refresh_token;
    const claims = typeof token === 'string' ? this.signer.verify(token, 'refresh', this.now()) : null;
    const device = claims && this.deviceOf(claims);
    if (!claims || !device) return vpnFailure(401, 'invalid_refresh_token', 'Refresh token is invalid or expired');
    // Rotating: the refresh token just used stops working.
    device.refreshGen += 1;
    return { status: 200, body: { tokens: this.issue(claims.device, device) } };
  }

  private chooseRegion(wanted: unknown): RegionSetting | Reply {
    if (wanted === undefined || wanted === null) {
      const nearest = this.regions.find((r) => r.accessible_to_you);
      return nearest ?? vpnFailure(503, 'no_region', 'No region is available to this device');
    }
    const found = typeof wanted === 'string' ? this.regions.find((r) => r.region === wanted) : undefined;
    if (!found) return vpnFailure(404, 'region_not_found', 'Unknown region');
    if (!found.accessible_to_you) {
      return vpnFailure(403, 'region_not_accessible', 'This region is reserved for premium accounts');
    }
    return found;
  }

  private freeAddress(region: RegionSetting, deviceId: string): string | null {
    const taken = new Set(
      [...this.peers.values()].filter((p) => p.device_id !== deviceId).map((p) => p.assigned_ip),
    );
    for (let host = 2; host <= 254; host += 1) {
      const address = `${region.subnet}.${host}`;
      if (!taken.has(address)) return address;
    }
    return null;
  }

  connect(authorization: string | undefined, body: Record<string, unknown>): Reply {
    const deviceId = this.authorise(authorization, body.device_id);
    if (typeof deviceId !== 'string') return deviceId;
    const region = this.chooseRegion(body.region);
    if ('status' in region) return region;
    const gateway = region.gateways[0];
    if (!gateway) return vpnFailure(503, 'no_gateway', 'The region has no gateway');
    const address = this.freeAddress(region, deviceId);
    if (!address) return vpnFailure(503, 'region_full', 'The region has no free address');
    const keys = wireguardKeyPair();
    const peer: Peer = {
      peer_id: randomBytes(12).toString('hex'),
      device_id: deviceId,
      assigned_ip: address,
      server: { region: region.region, host: gateway.host },
      expires_at: new Date(this.now() + PEER_HOURS * 3600 * 1000).toISOString(),
      public_key: keys.publicKey,
    };
    this.peers.set(deviceId, peer);
    const config = [
      '[Interface]',
      `PrivateKey = ${keys.privateKey}`,
      `Address = ${address}/32`,
      '',
      '[Peer]',
      `PublicKey = ${gateway.publicKey}`,
      `AllowedIPs = ${region.allowedIps.join(', ')}`,
      `Endpoint = ${endpoint(gateway.host, gateway.port)}`,
      'PersistentKeepalive = 25',
      '',
    ].join('\n');
    const { public_key: _key, device_id: _device, ...answer } = peer;
    return { status: 200, body: { ...answer, config } };
  }

  disconnect(authorization: string | undefined, body: Record<string, unknown>): Reply {
    const deviceId = this.authorise(authorization, body.device_id);
    if (typeof deviceId !== 'string') return deviceId;
    this.peers.delete(deviceId);
    return { status: 204 };
  }

  peer(authorization: string | undefined, deviceId: string | null): Reply {
    const checked = this.authorise(authorization, deviceId);
    if (typeof checked !== 'string') return checked;
    const peer = this.peers.get(checked);
    if (!peer) return vpnFailure(404, 'peer_not_found', 'No peer for this device');
    const { public_key: _key, device_id: _device, ...answer } = peer;
    return { status: 200, body: answer };
  }
}
