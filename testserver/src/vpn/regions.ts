// The VPN service's regions. Gateways are IP literals on loopback or in private ranges only
// (the addresses tests give their network namespaces), so no configuration ever points a tunnel
// at the internet.
import { generateKeyPairSync } from 'node:crypto';
import { isIP } from 'node:net';

export interface GatewaySetting {
  host: string;
  port: number;
  /** The gateway's WireGuard public key (base64). */
  publicKey: string;
}

export interface RegionSetting {
  region: string;
  gateways: GatewaySetting[];
  accessible_to_you: boolean;
  distance_km: number | null;
  country_code: string;
  flag: string;
  premium_only: boolean;
  load_pct: number;
  /** The tunnel's first three IPv4 octets, e.g. "10.66.1": peers get .2 to .254. */
  subnet: string;
  allowedIps: string[];
}

export interface KeyPair {
  privateKey: string;
  publicKey: string;
}

// The generator encodes the keys itself: exporting its key objects afterwards can deadlock Node 20
// when a collection runs during the export. The raw 32-byte keys end both DER forms.
export function wireguardKeyPair(): KeyPair {
  const { publicKey, privateKey } = generateKeyPairSync('x25519', {
    publicKeyEncoding: { type: 'spki', format: 'der' },
    privateKeyEncoding: { type: 'pkcs8', format: 'der' },
  });
  return { privateKey: privateKey.subarray(-32).toString('base64'), publicKey: publicKey.subarray(-32).toString('base64') };
}

function ipv4Octets(host: string): number[] | null {
  if (isIP(host) !== 4) return null;
  return host.split('.').map(Number);
}

/** Loopback, private, link-local or shared (carrier-grade) addresses: never a public host. */
export function isLocalGateway(host: string): boolean {
  const v4 = ipv4Octets(host);
  if (v4) {
    const [a = 0, b = 0] = v4;
    return (
      a === 127 ||
      a === 10 ||
      (a === 172 && b >= 16 && b <= 31) ||
      (a === 192 && b === 168) ||
      (a === 169 && b === 254) ||
      (a === 100 && b >= 64 && b <= 127)
    );
  }
  if (isIP(host) !== 6) return false;
  const lower = host.toLowerCase();
  return lower === '::1' || /^f[cd][0-9a-f]{0,2}:/.test(lower) || /^fe[89ab][0-9a-f]?:/.test(lower);
}

const SUBNET = /^10\.(?:25[0-5]|2[0-4]\d|1?\d?\d)\.(?:25[0-5]|2[0-4]\d|1?\d?\d)$/;
const CIDR = /^[0-9a-fA-F:.]+\/\d{1,3}$/;

export const isSubnet = (value: unknown): value is string => typeof value === 'string' && SUBNET.test(value);
export const isCidr = (value: unknown): value is string =>
  typeof value === 'string' && CIDR.test(value) && isIP(value.split('/')[0] ?? '') !== 0;

const DEFAULTS: readonly [string, string, string, number | null, number, boolean][] = [
  ['Frankfurt', 'DE', '🇩🇪', 420, 35, false],
  ['Amsterdam', 'NL', '🇳🇱', 610, 18, false],
  ['London', 'GB', '🇬🇧', 930, 55, false],
  ['Paris', 'FR', '🇫🇷', 880, 72, false],
  ['Stockholm', 'SE', '🇸🇪', 1310, 12, false],
  ['New York', 'US', '🇺🇸', 6200, 64, false],
  ['Tokyo', 'JP', '🇯🇵', 9350, 41, true],
  ['Sydney', 'AU', '', null, 88, true],
];

/** The regions of a fresh service: each with one loopback gateway of its own. */
export function defaultRegions(): RegionSetting[] {
  return DEFAULTS.map(([region, country, flag, distance, load, premium], index) => ({
    region,
    gateways: [{ host: `127.0.0.${index + 1}`, port: 51820, publicKey: wireguardKeyPair().publicKey }],
    accessible_to_you: !premium,
    distance_km: distance,
    country_code: country,
    flag,
    premium_only: premium,
    load_pct: load,
    subnet: `10.66.${index + 1}`,
    allowedIps: [`10.66.${index + 1}.0/24`],
  }));
}

/** The region as the "/regions" answer lists it. */
export function publicRegion(setting: RegionSetting) {
  return {
    region: setting.region,
    gateways: setting.gateways.map(({ host }) => ({ host })),
    accessible_to_you: setting.accessible_to_you,
    distance_km: setting.distance_km,
    country_code: setting.country_code,
    flag: setting.flag,
    premium_only: setting.premium_only,
    load_pct: setting.load_pct,
  };
}
