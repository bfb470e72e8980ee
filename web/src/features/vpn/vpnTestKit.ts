// A fresh VPN feature per test: inside a fake shell or a plain browser, with the VPN service
// answered by a table of routes.
import { vi } from 'vitest';
import { installFakeBridge, type FakeBridgeControl, type FakeReply } from '../../lib/testing/fakeBridge';
import { removeBridge } from '../../lib/testing/bridgeHarness';

export const BASE = 'http://127.0.0.1:8787/vpn/api/v1';

export type ServiceAnswer = { status: number; body?: unknown; text?: string } | { networkError: string };
type ServiceRoute = (request: SeenRequest) => ServiceAnswer | Promise<ServiceAnswer>;

export interface SeenRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

export interface VpnHarness {
  vpn: typeof import('./index');
  actions: typeof import('./actions');
  recovery: typeof import('./recovery');
  split: typeof import('./splitTunnel');
  fake: FakeBridgeControl | null;
  requests: SeenRequest[];
  /** Replaces the service's answer to "METHOD /path" (the query left out). */
  serve(route: string, answer: ServiceAnswer | ServiceRoute): void;
  commands(): string[];
}

export const TOKENS = (expiresInMs: number, now = Date.now()) => ({
  access: 'access-1',
  refresh: 'refresh-1',
  access_expires_at: new Date(now + expiresInMs).toISOString(),
});

export const PEER = {
  peer_id: 'p1',
  assigned_ip: '10.66.1.2',
  server: { region: 'Frankfurt', host: '127.0.0.1' },
  expires_at: '2030-01-01T00:00:00Z',
};

export const REGIONS = {
  data: [
    { region: 'Frankfurt', gateways: [{ host: '127.0.0.1' }], accessible_to_you: true, premium_only: false, load_pct: 10 },
    { region: 'Tokyo', gateways: [{ host: '127.0.0.7' }], accessible_to_you: false, premium_only: true, load_pct: 50 },
  ],
  caller_country: 'DE',
  nearest_region: 'Tokyo',
  nearest_accessible_region: 'Frankfurt',
};

function defaultRoutes(): Map<string, ServiceRoute> {
  return new Map<string, ServiceRoute>([
    ['GET /regions', () => ({ status: 200, body: REGIONS })],
    ['POST /register', () => ({ status: 200, body: { account_id: 'acc-1', tokens: TOKENS(3_600_000) } })],
    ['POST /auth/refresh', () => ({ status: 200, body: { tokens: { ...TOKENS(3_600_000), access: 'access-2' } } })],
    ['POST /connect', () => ({ status: 200, body: { ...PEER, config: '[Interface]\nPrivateKey = k\n' } })],
    ['POST /disconnect', () => ({ status: 204 })],
    ['GET /peer', () => ({ status: 200, body: PEER })],
  ]);
}

export function storeRecord(key: string, state: unknown, version: number): void {
  localStorage.setItem(key, JSON.stringify({ state, version }));
}

export async function loadVpn(
  options: { shell?: boolean; replies?: Record<string, FakeReply>; userAgent?: string } = {},
): Promise<VpnHarness> {
  const shell = options.shell ?? true;
  const replies: Record<string, FakeReply> = {
    vpn_start: { value: null },
    vpn_stop: { value: null },
    vpn_status: { value: { status: 'idle', tunnel_name: 'vornel-vpn' } },
    vpn_check_available: { value: { available: true, install_hint: '', platform: 'linux' } },
    vpn_cancel_connect: { value: null },
    vpn_check_stale: { value: false },
    vpn_cleanup_stale: { value: null },
    vpn_can_reconnect_silently: { value: true },
    vpn_split_engine_recover: { value: false },
    vpn_split_engine_stop: { value: null },
    vpn_split_enable: { error: 'Split-tunnel routing is not yet supported on this platform' },
    vpn_split_disable: { value: null },
    vpn_split_status: { value: { routing_active: false, tunneled_process_count: 0 } },
    vpn_split_list_apps: { value: [] },
    ...options.replies,
  };
  if (shell) installFakeBridge({ replies });
  else removeBridge();
  if (options.userAgent) vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(options.userAgent);

  const routes = defaultRoutes();
  const requests: SeenRequest[] = [];
  vi.stubGlobal('fetch', async (input: string, init: RequestInit = {}) => {
    const url = new URL(input);
    if (!input.startsWith(BASE)) throw new TypeError(`unexpected address ${input}`);
    const path = url.pathname.slice(new URL(BASE).pathname.length);
    const method = init.method ?? 'GET';
    const seen: SeenRequest = {
      method,
      path: `${path}${url.search}`,
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
    };
    requests.push(seen);
    const route = routes.get(`${method} ${path}`);
    if (!route) return new Response('', { status: 404 });
    const answer = await route(seen);
    if ('networkError' in answer) throw new TypeError(answer.networkError);
    const text = answer.text ?? (answer.body === undefined ? '' : JSON.stringify(answer.body));
    return new Response(answer.status === 204 ? null : text, { status: answer.status });
  });

  vi.resetModules();
  const [vpn, actions, recovery, split] = await Promise.all([
    import('./index'),
    import('./actions'),
    import('./recovery'),
    import('./splitTunnel'),
  ]);
  return {
    vpn,
    actions,
    recovery,
    split,
    fake: shell ? (window.__FAKE_BRIDGE__ ?? null) : null,
    requests,
    serve(route, answer) {
      routes.set(route, typeof answer === 'function' ? answer : () => answer);
    },
    commands: () => (shell ? (window.__FAKE_BRIDGE__?.calls ?? []).map((call) => call.cmd) : []),
  };
}

/** A promise with its resolve, for answers the test releases itself. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}
