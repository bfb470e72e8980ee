// Control calls of the VPN service for tests: the regions and their gateways, token lifetimes and
// revocation, scripted failures, and the peers handed out.
import { CONTROL_PREFIX } from '../control';
import { invalid, notFound, ok, type Reply } from '../http';
import { isJsonObject, type JsonObject, type Route } from '../routes';
import { isCidr, isLocalGateway, isSubnet, wireguardKeyPair, type GatewaySetting, type RegionSetting } from './regions';
import type { VpnFault, VpnService } from './service';

const PREFIX = `${CONTROL_PREFIX}vpn`;
const MAX_REGIONS = 100;
const MAX_GATEWAYS = 8;
const MAX_HOLD_MS = 60_000;
const MAX_LIFETIME_S = 30 * 24 * 3600;
const WG_KEY = /^[A-Za-z0-9+/]{42}[AEIMQUYcgkosw048]=$/;
const VPN_PATHS = ['/regions', '/register', '/auth/refresh', '/connect', '/disconnect', '/peer'];

type Parsed<T> = T | string;

const isWhole = (value: unknown, min: number, max: number): value is number =>
  Number.isInteger(value) && (value as number) >= min && (value as number) <= max;

function parseGateway(value: unknown, index: number): Parsed<GatewaySetting> {
  if (!isJsonObject(value) || typeof value.host !== 'string') return `gateway ${index} needs a host`;
  if (!isLocalGateway(value.host)) return `gateway ${value.host} is not a loopback or private address`;
  const port = value.port ?? 51820;
  if (!isWhole(port, 1, 65535)) return `gateway ${value.host} has an invalid port`;
  const publicKey = value.publicKey ?? wireguardKeyPair().publicKey;
  if (typeof publicKey !== 'string' || !WG_KEY.test(publicKey)) return `gateway ${value.host} has an invalid publicKey`;
  return { host: value.host, port, publicKey };
}

function parseRegion(value: unknown, index: number): Parsed<RegionSetting> {
  if (!isJsonObject(value)) return `region ${index} must be an object`;
  const { region } = value;
  if (typeof region !== 'string' || region.length < 1 || region.length > 64) return `region ${index} needs a name`;
  const gatewayList = value.gateways ?? [];
  if (!Array.isArray(gatewayList) || gatewayList.length > MAX_GATEWAYS) return `${region}: gateways must be a list`;
  const gateways: GatewaySetting[] = [];
  for (const [i, entry] of gatewayList.entries()) {
    const gateway = parseGateway(entry, i);
    if (typeof gateway === 'string') return `${region}: ${gateway}`;
    gateways.push(gateway);
  }
  const subnet = value.subnet ?? `10.66.${(index % 250) + 1}`;
  if (!isSubnet(subnet)) return `${region}: subnet must be three octets of 10.0.0.0/8`;
  const allowedIps = value.allowedIps ?? [`${subnet}.0/24`];
  if (!Array.isArray(allowedIps) || allowedIps.length === 0 || !allowedIps.every(isCidr)) {
    return `${region}: allowedIps must be a list of address/prefix`;
  }
  const distance = value.distance_km ?? null;
  if (distance !== null && typeof distance !== 'number') return `${region}: distance_km must be a number or null`;
  const load = value.load_pct ?? 0;
  if (typeof load !== 'number' || load < 0 || load > 100) return `${region}: load_pct must be 0 to 100`;
  const premium = value.premium_only ?? false;
  const accessible = value.accessible_to_you ?? !premium;
  if (typeof premium !== 'boolean' || typeof accessible !== 'boolean') return `${region}: flags must be booleans`;
  const country = value.country_code ?? '';
  const flag = value.flag ?? '';
  if (typeof country !== 'string' || typeof flag !== 'string') return `${region}: country_code and flag must be text`;
  return {
    region,
    gateways,
    accessible_to_you: accessible,
    distance_km: distance,
    country_code: country,
    flag,
    premium_only: premium,
    load_pct: load,
    subnet,
    allowedIps: allowedIps as string[],
  };
}

function setRegions(vpn: VpnService, body: JsonObject): Reply {
  const list = body.regions;
  if (!Array.isArray(list) || list.length > MAX_REGIONS) return invalid(`regions must be a list of at most ${MAX_REGIONS}`);
  const regions: RegionSetting[] = [];
  for (const [index, entry] of list.entries()) {
    const region = parseRegion(entry, index);
    if (typeof region === 'string') return invalid(region);
    regions.push(region);
  }
  if (new Set(regions.map((r) => r.region)).size !== regions.length) return invalid('region names must differ');
  const { callerCountry, nearestRegion } = body;
  if (callerCountry !== undefined && typeof callerCountry !== 'string') return invalid('callerCountry must be text');
  if (nearestRegion !== undefined && nearestRegion !== null && typeof nearestRegion !== 'string') {
    return invalid('nearestRegion must be text or null');
  }
  vpn.regions = regions;
  if (callerCountry !== undefined) vpn.settings.callerCountry = callerCountry;
  if (nearestRegion !== undefined) vpn.settings.nearestRegion = nearestRegion;
  return ok({ regions: regions.length });
}

function setTokens(vpn: VpnService, body: JsonObject): Reply {
  const { accessSeconds, refreshSeconds } = body;
  if (accessSeconds !== undefined && !isWhole(accessSeconds, -MAX_LIFETIME_S, MAX_LIFETIME_S)) {
    return invalid('accessSeconds must be a whole number of seconds');
  }
  if (refreshSeconds !== undefined && !isWhole(refreshSeconds, -MAX_LIFETIME_S, MAX_LIFETIME_S)) {
    return invalid('refreshSeconds must be a whole number of seconds');
  }
  if (accessSeconds !== undefined) vpn.settings.accessSeconds = accessSeconds;
  if (refreshSeconds !== undefined) vpn.settings.refreshSeconds = refreshSeconds;
  return ok({ accessSeconds: vpn.settings.accessSeconds, refreshSeconds: vpn.settings.refreshSeconds });
}

function parseFault(body: JsonObject): Parsed<VpnFault> {
  const { path } = body;
  if (typeof path !== 'string' || !VPN_PATHS.includes(path)) return `path must be one of ${VPN_PATHS.join(', ')}`;
  const drop = body.drop ?? false;
  if (typeof drop !== 'boolean') return 'drop must be true or false';
  const holdMs = body.holdMs ?? 0;
  if (!isWhole(holdMs, 0, MAX_HOLD_MS)) return `holdMs must be 0 to ${MAX_HOLD_MS}`;
  const status = body.status ?? (drop ? 599 : 0);
  if (!(status === 0 || isWhole(status, 400, 599))) return 'status must be 400 to 599 (0: answer as usual after holdMs)';
  if (status === 0 && holdMs === 0 && !drop) return 'a fault needs a status, drop or holdMs';
  const error = body.error ?? null;
  const message = body.message ?? null;
  if ((error !== null && typeof error !== 'string') || (message !== null && typeof message !== 'string')) {
    return 'error and message must be text';
  }
  const kind = body.body ?? 'json';
  if (kind !== 'json' && kind !== 'html' && kind !== 'empty') return 'body must be json, html or empty';
  const times = body.times ?? 1;
  if (!isWhole(times, 1, 1000)) return 'times must be a whole number from 1 to 1000';
  return { path, status, error, message, details: body.details, body: kind, drop, holdMs, remaining: times };
}

export function vpnControlRoutes(vpn: VpnService): readonly Route[] {
  const withBody = (handle: (body: JsonObject) => Reply): Route['handle'] => ({ body }) =>
    isJsonObject(body) ? handle(body) : invalid('Expected a JSON object');
  return [
    {
      method: 'POST',
      path: `${PREFIX}/regions`,
      handle: withBody((body) => setRegions(vpn, body)),
    },
    {
      method: 'POST',
      path: `${PREFIX}/tokens`,
      handle: withBody((body) => setTokens(vpn, body)),
    },
    {
      method: 'POST',
      path: `${PREFIX}/revoke`,
      handle: withBody((body) => {
        const which = body.which ?? 'access';
        if (which !== 'access' && which !== 'all') return invalid('which must be access or all');
        if (typeof body.deviceId !== 'string' || !vpn.revoke(body.deviceId, which)) return notFound('Device');
        return ok({ revoked: which });
      }),
    },
    {
      method: 'POST',
      path: `${PREFIX}/faults`,
      handle: withBody((body) => {
        const fault = parseFault(body);
        if (typeof fault === 'string') return invalid(fault);
        vpn.faults.push(fault);
        return ok({ queued: vpn.faults.length }, 201);
      }),
    },
    {
      method: 'DELETE',
      path: `${PREFIX}/faults`,
      handle: () => {
        vpn.faults = [];
        return { status: 204 };
      },
    },
    {
      method: 'GET',
      path: `${PREFIX}/peers`,
      handle: () => ok({ peers: [...vpn.peers.values()] }),
    },
    {
      method: 'GET',
      path: `${PREFIX}/devices`,
      handle: () => ok({ devices: [...vpn.devices.entries()].map(([deviceId, d]) => ({ deviceId, ...d })) }),
    },
    {
      method: 'POST',
      path: `${PREFIX}/reset`,
      handle: () => {
        vpn.reset();
        return { status: 204 };
      },
    },
  ];
}
