// The VPN service's six routes, and the scripted failures that stand in for them.
import type { Reply } from '../http';
import { VPN_PREFIX, type VpnFault, type VpnService } from './service';

export interface VpnRequest {
  method: string;
  url: URL;
  body: unknown;
  authorization: string | undefined;
}

/** Body fields the request log masks. */
export const VPN_SECRET_FIELDS = ['refresh_token', 'attestation_token'];

export const isVpnPath = (path: string) => path === VPN_PREFIX || path.startsWith(`${VPN_PREFIX}/`);

const FAULT_PAGE = '<!doctype html><html><body><h1>Bad Gateway</h1></body></html>';

const held = (ms: number): Pick<Reply, 'hold'> =>
  ms > 0 ? { hold: new Promise<void>((resolve) => setTimeout(resolve, ms)) } : {};

function faultReply(fault: VpnFault): Reply {
  const base: Reply = { status: fault.status, ...held(fault.holdMs), ...(fault.drop && { drop: true as const }) };
  if (fault.body === 'html') return { ...base, content: { type: 'text/html; charset=utf-8', data: FAULT_PAGE } };
  if (fault.body === 'empty') return base;
  const body: Record<string, unknown> = {};
  if (fault.error !== null) body.error = fault.error;
  if (fault.message !== null) body.message = fault.message;
  if (fault.details !== undefined) body.details = fault.details;
  return { ...base, body };
}

const objectBody = (body: unknown): Record<string, unknown> =>
  typeof body === 'object' && body !== null && !Array.isArray(body) ? (body as Record<string, unknown>) : {};

function route(vpn: VpnService, { method, url, body, authorization }: VpnRequest): Reply {
  const path = url.pathname.slice(VPN_PREFIX.length);
  const fields = objectBody(body);
  const key = `${method} ${path}`;
  switch (key) {
    case 'GET /regions':
      return vpn.regionList();
    case 'POST /register':
      return vpn.register(fields);
    case 'POST /auth/refresh':
      return vpn.refresh(fields);
    case 'POST /connect':
      return vpn.connect(authorization, fields);
    case 'POST /disconnect':
      return vpn.disconnect(authorization, fields);
    case 'GET /peer':
      return vpn.peer(authorization, url.searchParams.get('device_id'));
    default:
      return { status: 404, body: { error: 'not_found', message: 'Not found' } };
  }
}

export function answerVpn(vpn: VpnService, request: VpnRequest): Reply {
  const fault = vpn.takeFault(request.url.pathname.slice(VPN_PREFIX.length));
  if (!fault) return route(vpn, request);
  // Status 0 only holds: the route's own answer, later.
  if (fault.status === 0 && !fault.drop) return { ...route(vpn, request), ...held(fault.holdMs) };
  return faultReply(fault);
}
