import { afterEach, describe, expect, it } from 'vitest';
import { deferred, loadVpn, PEER, storeRecord, TOKENS, type ServiceAnswer } from './vpnTestKit';

afterEach(() => localStorage.clear());

const STILL_ACTIVE =
  'Local tunnel is still active. Your PC may have no internet until it\'s torn down. Click "Force reset" to clean up.';

function stored() {
  return JSON.parse(localStorage.getItem('vornel-vpn') ?? 'null') as { state: Record<string, unknown>; version: number };
}

/** A device that registered before, with tokens that expire in `expiresInMs`. */
function registeredDevice(expiresInMs = 3_600_000, extra: object = {}) {
  storeRecord('vornel-vpn', { deviceId: 'dev-1', accountId: 'acc-1', tokens: TOKENS(expiresInMs), ...extra }, 1);
}

describe('connecting', () => {
  it('registers a new device first, then brings the tunnel up for the nearest accessible region', async () => {
    const { vpn, actions, requests, fake, serve } = await loadVpn();
    let idAtRegistration: unknown;
    serve('POST /register', () => {
      // The device id is stored before the registration is answered.
      idAtRegistration = stored().state.deviceId;
      return { status: 200, body: { account_id: 'acc-1', tokens: TOKENS(3_600_000) } };
    });
    await actions.loadRegions();
    const connecting = actions.connectTo();
    expect(vpn.vpnState.state).toBe('connecting');
    await connecting;

    expect(typeof idAtRegistration).toBe('string');
    const [, registration, connect] = requests;
    expect(registration?.body).toMatchObject({ device_id: idAtRegistration, attestation_token: 'vornel-desktop-integrate' });
    expect(connect?.body).toEqual({ device_id: idAtRegistration, region: 'Frankfurt', platform: 'other' });
    expect(connect?.headers.Authorization).toBe('Bearer access-1');
    expect(fake?.calls.find((c) => c.cmd === 'vpn_start')?.args).toEqual({
      config: '[Interface]\nPrivateKey = k\n',
      splitTunnelEnabled: false,
    });
    expect(vpn.vpnState).toMatchObject({
      state: 'connected',
      peer: PEER,
      preferredRegion: 'Frankfurt',
      wasConnected: true,
      lastError: null,
    });
    expect(stored()).toEqual({
      state: { deviceId: idAtRegistration, accountId: 'acc-1', tokens: vpn.vpnState.tokens, preferredRegion: 'Frankfurt', wasConnected: true },
      version: 1,
    });
  });

  it('keeps the new device id when the registration fails, and shows the plain failure', async () => {
    const { vpn, actions, serve } = await loadVpn();
    serve('POST /register', { status: 403, body: { error: 'attestation_failed', message: 'Client attestation failed' } });
    await expect(actions.ensureRegistered()).rejects.toThrow('Client attestation failed');
    expect(vpn.vpnState.lastError).toBe('Guest registration failed: Client attestation failed');
    const deviceId = stored().state.deviceId;
    expect(deviceId).toEqual(expect.any(String));

    await expect(actions.connectTo('Frankfurt')).rejects.toThrow();
    expect(vpn.vpnState).toMatchObject({ state: 'error', lastError: 'Client attestation failed', deviceId });
  });

  it.each([
    ['59 s ahead', 59_000, true],
    ['61 s ahead', 61_000, false],
  ])('refreshes tokens that expire %s: %s', async (_, expiresInMs, refreshes) => {
    registeredDevice(expiresInMs);
    const { actions, requests } = await loadVpn();
    await actions.connectTo('Frankfurt');
    expect(requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      ...(refreshes ? ['POST /auth/refresh'] : []),
      'POST /connect',
    ]);
    expect(requests.at(-1)?.headers.Authorization).toBe(refreshes ? 'Bearer access-2' : 'Bearer access-1');
  });

  it('counts an expiry it cannot read as expired', async () => {
    storeRecord('vornel-vpn', { deviceId: 'dev-1', tokens: { access: 'a', refresh: 'r', access_expires_at: 'soon' } }, 1);
    const { actions, requests } = await loadVpn();
    await actions.connectTo('Frankfurt');
    expect(requests[0]?.body).toEqual({ refresh_token: 'r' });
  });

  it('registers the same device again when the refresh answers 401', async () => {
    registeredDevice(0);
    const { vpn, actions, serve, requests } = await loadVpn();
    serve('POST /auth/refresh', { status: 401, body: { error: 'invalid_refresh_token', message: 'Expired' } });
    await actions.connectTo('Frankfurt');
    expect(requests.map((r) => r.path)).toEqual(['/auth/refresh', '/register', '/connect']);
    expect(requests[1]?.body).toMatchObject({ device_id: 'dev-1' });
    expect(vpn.vpnState.state).toBe('connected');
  });

  it.each([
    ['a 500', { status: 500, body: { message: 'Service down' } }, 'Service down'],
    ['no answer', { networkError: 'Failed to fetch' }, 'Failed to fetch'],
  ])('fails the connect when the refresh gets %s', async (_, answer: ServiceAnswer, text) => {
    registeredDevice(0);
    const { vpn, actions, serve, requests } = await loadVpn();
    serve('POST /auth/refresh', answer);
    await expect(actions.connectTo('Frankfurt')).rejects.toThrow(text);
    expect(vpn.vpnState).toMatchObject({ state: 'error', lastError: text });
    expect(requests.map((r) => r.path)).toEqual(['/auth/refresh']);
  });

  it('sends no region when none is given and the service named no nearest one', async () => {
    registeredDevice();
    const { actions, requests } = await loadVpn();
    await actions.connectTo();
    expect(requests[0]?.body).toEqual({ device_id: 'dev-1', platform: 'other' });
  });

  it('releases the peer and shows the shell text when the tunnel does not start', async () => {
    registeredDevice();
    const { vpn, actions, requests } = await loadVpn({ replies: { vpn_start: { error: 'Empty WireGuard config' } } });
    await expect(actions.connectTo('Frankfurt')).rejects.toThrow('Empty WireGuard config');
    await expect.poll(() => requests.map((r) => r.path)).toEqual(['/connect', '/disconnect']);
    expect(vpn.vpnState).toMatchObject({ state: 'error', lastError: 'Empty WireGuard config', peer: null, wasConnected: false });
  });

  it('passes the split-tunnel flag when routing was on', async () => {
    registeredDevice();
    storeRecord('vornel-split-tunnel', { wasRoutingActive: true }, 3);
    const { actions, fake } = await loadVpn();
    await actions.connectTo('Frankfurt');
    expect(fake?.calls.find((c) => c.cmd === 'vpn_start')?.args).toMatchObject({ splitTunnelEnabled: true });
  });

  it('takes the running tunnel down before connecting to another region', async () => {
    registeredDevice();
    const { vpn, actions, commands, requests } = await loadVpn();
    await actions.connectTo('Frankfurt');
    await actions.connectTo('London');
    expect(commands().filter((c) => c === 'vpn_start' || c === 'vpn_stop')).toEqual(['vpn_start', 'vpn_stop', 'vpn_start']);
    expect(requests.map((r) => r.path)).toEqual(['/connect', '/disconnect', '/connect']);
    expect(vpn.vpnState.state).toBe('connected');
  });

  it('starts nothing new when the running tunnel does not come down', async () => {
    registeredDevice();
    const { vpn, actions, commands, requests } = await loadVpn({ replies: { vpn_stop: { error: 'Tunnel stop failed (exit Some(1))' } } });
    await actions.connectTo('Frankfurt');
    await expect(actions.connectTo('London')).rejects.toThrow('Tunnel stop failed');
    expect(commands().filter((c) => c === 'vpn_start')).toHaveLength(1);
    expect(requests.map((r) => r.path)).toEqual(['/connect']);
    expect(vpn.vpnState).toMatchObject({
      state: 'error',
      lastError: `Tunnel stop failed (exit Some(1))\n\n${STILL_ACTIVE}`,
      peer: PEER,
    });
  });
});

describe('disconnecting', () => {
  it('stops the split engine and the tunnel, releases the peer and forgets the connection', async () => {
    registeredDevice();
    const { vpn, actions, commands, requests } = await loadVpn();
    await actions.connectTo('Frankfurt');
    await actions.disconnectTunnel();
    expect(commands().slice(-2)).toEqual(['vpn_split_engine_stop', 'vpn_stop']);
    expect(requests.at(-1)).toMatchObject({ path: '/disconnect', body: { device_id: 'dev-1' } });
    expect(vpn.vpnState).toMatchObject({ state: 'idle', peer: null, config: null, lastError: null, wasConnected: false });
    expect(stored().state.wasConnected).toBe(false);
  });

  it('stops the local tunnel without the service when there are no tokens', async () => {
    const { vpn, actions, requests } = await loadVpn();
    await actions.disconnectTunnel();
    expect(requests).toEqual([]);
    expect(vpn.vpnState.state).toBe('idle');
  });

  it('ends idle but still counted as connected when the release fails', async () => {
    registeredDevice();
    const { vpn, actions, serve } = await loadVpn();
    await actions.connectTo('Frankfurt');
    serve('POST /disconnect', { status: 503, body: { message: 'Try later' } });
    await actions.disconnectTunnel();
    expect(vpn.vpnState).toMatchObject({
      state: 'idle',
      peer: null,
      wasConnected: true,
      lastError: 'Server cleanup pending (tunnel stopped locally): Try later',
    });
  });

  it('keeps the peer and asks for a force reset when the tunnel does not stop', async () => {
    registeredDevice();
    const { vpn, actions } = await loadVpn({ replies: { vpn_stop: { error: 'Failed to invoke pkexec wg-quick down: gone' } } });
    await actions.connectTo('Frankfurt');
    await actions.disconnectTunnel();
    expect(vpn.vpnState).toMatchObject({
      state: 'error',
      peer: PEER,
      wasConnected: true,
      lastError: `Failed to invoke pkexec wg-quick down: gone\n\n${STILL_ACTIVE}`,
    });
  });
});

describe('cancel, regions, availability and the peer', () => {
  it('shows idle at once on cancel, and the running connect still lands', async () => {
    registeredDevice();
    const { vpn, actions, serve, commands } = await loadVpn();
    const answer = deferred<ServiceAnswer>();
    serve('POST /connect', () => answer.promise);
    const connecting = actions.connectTo('Frankfurt');
    await expect.poll(() => vpn.vpnState.state).toBe('connecting');
    await actions.cancelConnect();
    expect(commands()).toContain('vpn_cancel_connect');
    expect(vpn.vpnState).toMatchObject({ state: 'idle', wasConnected: false });
    answer.resolve({ status: 200, body: { ...PEER, config: 'c' } });
    await connecting;
    expect(vpn.vpnState.state).toBe('connected');
  });

  it('keeps the previous region list when loading fails', async () => {
    const { vpn, actions, serve } = await loadVpn();
    await actions.loadRegions();
    expect(vpn.vpnState).toMatchObject({ callerCountry: 'DE', nearestRegion: 'Tokyo', nearestAccessibleRegion: 'Frankfurt' });
    serve('GET /regions', { status: 502, text: '<html></html>' });
    await actions.loadRegions();
    expect(vpn.vpnState.regions).toHaveLength(2);
    expect(vpn.vpnState.lastError).toBe('Failed to load regions: HTTP 502');
  });

  it.each([
    ['answers', { vpn_check_available: { value: { available: false, install_hint: 'apt install wireguard-tools', platform: 'linux' } } }, false, 'apt install wireguard-tools'],
    ['fails', { vpn_check_available: { error: 'boom' } }, false, ''],
  ])('stores the availability when the shell %s', async (_, replies, available, hint) => {
    const { vpn, actions } = await loadVpn({ replies });
    await actions.checkTunnelAvailable();
    expect([vpn.vpnState.tunnelAvailable, vpn.vpnState.tunnelInstallHint]).toEqual([available, hint]);
  });

  it('goes idle when the service no longer holds the peer', async () => {
    registeredDevice();
    const { vpn, actions, serve } = await loadVpn();
    await actions.connectTo('Frankfurt');
    serve('GET /peer', { status: 404, body: { message: 'none' } });
    await actions.refreshPeer();
    expect(vpn.vpnState).toMatchObject({ peer: null, state: 'idle' });
  });

  it('reconnects to the same region after a split-tunnel change', async () => {
    registeredDevice();
    const { vpn, actions, requests } = await loadVpn();
    await actions.connectTo('London');
    await actions.reconnectForSplitTunnelChange();
    expect(requests.map((r) => `${r.path} ${JSON.stringify(r.body)}`)).toEqual([
      '/connect {"device_id":"dev-1","region":"London","platform":"other"}',
      '/disconnect {"device_id":"dev-1"}',
      '/connect {"device_id":"dev-1","region":"Frankfurt","platform":"other"}',
    ]);
    // The stand-in service always answers Frankfurt, which becomes the preferred region.
    expect(vpn.vpnState.preferredRegion).toBe('Frankfurt');
  });
});

describe('the stored record', () => {
  it.each([0, 2])('ignores a record of version %i and registers a new device on next use', async (version) => {
    storeRecord('vornel-vpn', { deviceId: 'old', tokens: TOKENS(3_600_000), wasConnected: true }, version);
    const { vpn, actions, requests } = await loadVpn();
    expect(vpn.vpnState).toMatchObject({ deviceId: null, tokens: null, wasConnected: false });
    await actions.connectTo('Frankfurt');
    expect(requests[0]?.path).toBe('/register');
    expect(requests[0]?.body).not.toMatchObject({ device_id: 'old' });
    expect(stored().version).toBe(1);
  });

  it('restores only the five fields of the right form', async () => {
    storeRecord(
      'vornel-vpn',
      { deviceId: 'dev-1', tokens: { access: 1 }, preferredRegion: 'Paris', wasConnected: 'yes', state: 'connected', config: 'x' },
      1,
    );
    const { vpn } = await loadVpn();
    expect(vpn.vpnState).toMatchObject({ deviceId: 'dev-1', tokens: null, preferredRegion: 'Paris', wasConnected: false, state: 'idle', config: null });
  });

  it('works without storage', async () => {
    const { vpn, actions } = await loadVpn();
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    try {
      await actions.connectTo('Frankfurt');
      expect(vpn.vpnState.state).toBe('connected');
    } finally {
      Storage.prototype.setItem = setItem;
    }
  });
});

describe('outside the desktop shell', () => {
  it('reports no tunnel tool, and a connect fails without starting anything', async () => {
    registeredDevice();
    const { vpn, actions, requests } = await loadVpn({ shell: false });
    await actions.checkTunnelAvailable();
    expect([vpn.vpnState.tunnelAvailable, vpn.vpnState.tunnelInstallHint]).toEqual([false, '']);
    await expect(actions.connectTo('Frankfurt')).rejects.toThrow('Available only in the desktop app');
    expect(vpn.vpnState).toMatchObject({ state: 'error', lastError: 'Available only in the desktop app' });
    await expect.poll(() => requests.map((r) => r.path)).toEqual(['/connect', '/disconnect']);
  });
});
