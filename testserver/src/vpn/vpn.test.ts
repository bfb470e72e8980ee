import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';
import { DEFAULT_ATTESTATION, VPN_PREFIX } from './service';

let server: PlatformServer;

before(async () => {
  server = await startPlatformServer();
});
after(() => server.close());
beforeEach(() => server.vpn.reset());

interface Answer {
  status: number;
  body: any;
  text: string;
  type: string | null;
}

async function vpn(method: string, path: string, body?: unknown, token?: string): Promise<Answer> {
  const response = await fetch(`${server.url}${VPN_PREFIX}${path}`, {
    method,
    headers: {
      Accept: 'application/json',
      ...(body !== undefined && { 'Content-Type': 'application/json' }),
      ...(token && { Authorization: `Bearer ${token}` }),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed: unknown = null;
  try {
    parsed = text === '' ? null : JSON.parse(text);
  } catch {
    parsed = text;
  }
  return { status: response.status, body: parsed, text, type: response.headers.get('content-type') };
}

async function control(method: string, path: string, body?: unknown): Promise<Answer> {
  const response = await fetch(`${server.url}/__control/vpn${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null, text, type: null };
}

async function register(deviceId = 'device-1') {
  const answer = await vpn('POST', '/register', {
    device_id: deviceId,
    platform: 'other',
    attestation_token: DEFAULT_ATTESTATION,
    device_name: 'test',
  });
  assert.equal(answer.status, 200, answer.text);
  return answer.body.tokens as { access: string; refresh: string; access_expires_at: string };
}

describe('VPN service stub', () => {
  test('lists regions whose gateways are all loopback, with the nearest accessible one', async () => {
    const answer = await vpn('GET', '/regions');
    assert.equal(answer.status, 200);
    assert.ok(answer.body.data.length >= 5);
    for (const region of answer.body.data) {
      for (const gateway of region.gateways) assert.match(gateway.host, /^127\./);
      assert.equal(typeof region.load_pct, 'number');
    }
    const accessible = answer.body.data.find((r: { accessible_to_you: boolean }) => r.accessible_to_you);
    assert.equal(answer.body.nearest_accessible_region, accessible.region);
    assert.equal(typeof answer.body.caller_country, 'string');
  });

  test('registers a device only with the attestation text', async () => {
    const refused = await vpn('POST', '/register', { device_id: 'd', platform: 'other', attestation_token: 'nope' });
    assert.deepEqual([refused.status, refused.body.error], [403, 'attestation_failed']);
    const tokens = await register();
    assert.ok(Date.parse(tokens.access_expires_at) > Date.now() + 3_000_000);
  });

  test('connects, reports the peer, and releases it', async () => {
    const { access } = await register();
    const connected = await vpn('POST', '/connect', { device_id: 'device-1', platform: 'other' }, access);
    assert.equal(connected.status, 200, connected.text);
    const { config, assigned_ip: ip, server: gateway } = connected.body;
    assert.equal(gateway.region, 'Frankfurt');
    assert.match(config, new RegExp(`^\\[Interface\\]\\nPrivateKey = [A-Za-z0-9+/]{43}=\\nAddress = ${ip}/32\\n`));
    assert.match(config, /\nEndpoint = 127\.0\.0\.1:51820\n/);
    assert.doesNotMatch(config, /PostUp|PreUp|DNS/);

    const peer = await vpn('GET', '/peer?device_id=device-1', undefined, access);
    assert.equal(peer.body.assigned_ip, ip);
    const peers = await control('GET', '/peers');
    assert.match(peers.body.peers[0].public_key, /^[A-Za-z0-9+/]{43}=$/);

    assert.equal((await vpn('POST', '/disconnect', { device_id: 'device-1' }, access)).status, 204);
    assert.equal((await vpn('GET', '/peer?device_id=device-1', undefined, access)).status, 404);
  });

  test('refuses a chosen region that is unknown or premium, and another device', async () => {
    const { access } = await register();
    const cases: [unknown, string, number, string][] = [
      ['Atlantis', 'device-1', 404, 'region_not_found'],
      ['Tokyo', 'device-1', 403, 'region_not_accessible'],
      ['London', 'device-2', 403, 'device_mismatch'],
    ];
    for (const [region, deviceId, status, error] of cases) {
      const answer = await vpn('POST', '/connect', { device_id: deviceId, region }, access);
      assert.deepEqual([answer.status, answer.body.error], [status, error], String(region));
    }
  });

  test('rotates refresh tokens and answers 401 to a used, revoked or forged one', async () => {
    const first = await register();
    const refreshed = await vpn('POST', '/auth/refresh', { refresh_token: first.refresh });
    assert.equal(refreshed.status, 200);
    assert.equal((await vpn('POST', '/auth/refresh', { refresh_token: first.refresh })).status, 401);
    assert.equal((await vpn('POST', '/auth/refresh', { refresh_token: `${first.refresh}x` })).status, 401);

    await control('POST', '/revoke', { deviceId: 'device-1', which: 'all' });
    const revoked = await vpn('POST', '/auth/refresh', { refresh_token: refreshed.body.tokens.refresh });
    assert.deepEqual([revoked.status, revoked.body.error], [401, 'invalid_refresh_token']);
    const connect = await vpn('POST', '/connect', { device_id: 'device-1' }, refreshed.body.tokens.access);
    assert.deepEqual([connect.status, connect.body.error], [401, 'invalid_token']);
  });

  test('issues tokens with the lifetimes the control API sets', async () => {
    await control('POST', '/tokens', { accessSeconds: -5 });
    const tokens = await register();
    assert.ok(Date.parse(tokens.access_expires_at) < Date.now());
    const expired = await vpn('POST', '/connect', { device_id: 'device-1' }, tokens.access);
    assert.equal(expired.status, 401);
    const refreshed = await vpn('POST', '/auth/refresh', { refresh_token: tokens.refresh });
    assert.equal(refreshed.status, 200);
  });

  test('keeps a device signed in across a restart with the same key', async () => {
    const key = Buffer.alloc(32, 7);
    const first = await startPlatformServer({ vpnKey: key });
    const registered = await fetch(`${first.url}${VPN_PREFIX}/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ device_id: 'kept', platform: 'other', attestation_token: DEFAULT_ATTESTATION }),
    });
    const { tokens } = (await registered.json()) as { tokens: { access: string } };
    await first.close();
    const second = await startPlatformServer({ vpnKey: key });
    try {
      const connect = await fetch(`${second.url}${VPN_PREFIX}/connect`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens.access}` },
        body: JSON.stringify({ device_id: 'kept' }),
      });
      assert.equal(connect.status, 200);
    } finally {
      await second.close();
    }
  });

  test('answers scripted failures: a JSON error, an HTML page, no answer, a held answer', async () => {
    await control('POST', '/faults', { path: '/regions', status: 401, error: 'e', message: 'm', details: { a: 1 } });
    const scripted = await vpn('GET', '/regions');
    assert.deepEqual([scripted.status, scripted.body], [401, { error: 'e', message: 'm', details: { a: 1 } }]);

    await control('POST', '/faults', { path: '/regions', status: 502, body: 'html' });
    const page = await vpn('GET', '/regions');
    assert.equal(page.status, 502);
    assert.match(page.type ?? '', /^text\/html/);

    await control('POST', '/faults', { path: '/regions', drop: true });
    await assert.rejects(vpn('GET', '/regions'));

    await control('POST', '/faults', { path: '/regions', holdMs: 200 });
    const started = Date.now();
    assert.equal((await vpn('GET', '/regions')).status, 200);
    assert.ok(Date.now() - started >= 190);
    assert.equal((await vpn('GET', '/regions')).status, 200);
  });

  test('takes only loopback or private gateways, with valid keys, from the control API', async () => {
    const region = (host: string, extra: object = {}) => ({
      regions: [{ region: 'R', gateways: [{ host, ...extra }], load_pct: 10 }],
    });
    for (const host of ['127.0.0.5', '10.200.0.2', '192.168.3.4', 'fd00::2', '::1']) {
      assert.equal((await control('POST', '/regions', region(host))).status, 200, host);
    }
    for (const host of ['8.8.8.8', 'example.com', 'localhost', '2001:db8::1', '172.32.0.1']) {
      assert.equal((await control('POST', '/regions', region(host))).status, 400, host);
    }
    assert.equal((await control('POST', '/regions', region('10.0.0.1', { publicKey: 'short' }))).status, 400);

    const key = 'YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXoxMjM0NTY=';
    await control('POST', '/regions', region('fd00::2', { port: 4000, publicKey: key }));
    const { access } = await register();
    const connected = await vpn('POST', '/connect', { device_id: 'device-1' }, access);
    assert.match(connected.body.config, /\nPublicKey = YWJj[^\n]*=\nAllowedIPs = 10\.66\.1\.0\/24\nEndpoint = \[fd00::2\]:4000\n/);
  });

  test('masks the refresh token and the attestation in the request log', async () => {
    await fetch(`${server.url}/__control/requests`, { method: 'DELETE' });
    const tokens = await register();
    await vpn('POST', '/auth/refresh', { refresh_token: tokens.refresh });
    const log = (await (await fetch(`${server.url}/__control/requests`)).json()) as { requests: { body: any }[] };
    const text = JSON.stringify(log);
    assert.ok(!text.includes(tokens.refresh) && !text.includes(DEFAULT_ATTESTATION));
    assert.equal(log.requests[0]?.body.device_id, 'device-1');
  });
});
