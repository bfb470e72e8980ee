import { afterEach, describe, expect, it } from 'vitest';
import { loadVpn, PEER, storeRecord, TOKENS } from './vpnTestKit';

afterEach(() => localStorage.clear());

function wasConnectedTo(region: string, extra: object = {}) {
  storeRecord(
    'vornel-vpn',
    { deviceId: 'dev-1', accountId: 'acc-1', tokens: TOKENS(3_600_000), preferredRegion: region, wasConnected: true, ...extra },
    1,
  );
}

describe('start-up recovery', () => {
  it('reconnects silently to the preferred region after the checks', async () => {
    wasConnectedTo('London');
    const { vpn, recovery, commands, requests } = await loadVpn();
    await recovery.runStartupRecovery();
    await expect.poll(() => vpn.vpnState.state).toBe('connected');
    expect(commands()).toEqual([
      'vpn_split_engine_recover',
      'vpn_status',
      'vpn_check_stale',
      'vpn_can_reconnect_silently',
      'vpn_start',
    ]);
    expect(requests[0]?.body).toMatchObject({ region: 'London' });
  });

  it.each([
    ['no tokens', { tokens: null }],
    ['no device', { deviceId: null }],
    ['not connected before', { wasConnected: false }],
  ])('does not reconnect with %s', async (_, extra) => {
    wasConnectedTo('London', extra);
    const { vpn, recovery, commands, requests } = await loadVpn();
    await recovery.runStartupRecovery();
    expect(commands()).not.toContain('vpn_start');
    expect(requests).toEqual([]);
    expect(vpn.vpnState.state).toBe('idle');
  });

  it('does not reconnect when the shell says no', async () => {
    wasConnectedTo('London');
    const { recovery, commands } = await loadVpn({ replies: { vpn_can_reconnect_silently: { value: false } } });
    await recovery.runStartupRecovery();
    expect(commands()).not.toContain('vpn_start');
  });

  it('counts a failing reconnect check, stale check or engine recovery as no obstacle', async () => {
    wasConnectedTo('London');
    const { vpn, recovery } = await loadVpn({
      replies: {
        vpn_split_engine_recover: { error: 'x' },
        vpn_check_stale: { error: 'y' },
        vpn_can_reconnect_silently: { error: 'z' },
      },
    });
    await recovery.runStartupRecovery();
    await expect.poll(() => vpn.vpnState.state).toBe('connected');
  });

  it('adopts a tunnel this shell still runs instead of starting a second one', async () => {
    wasConnectedTo('London');
    const { vpn, recovery, commands } = await loadVpn({
      replies: { vpn_status: { value: { status: 'connected', tunnel_name: 'vornel-vpn' } } },
    });
    await recovery.runStartupRecovery();
    expect(vpn.vpnState.state).toBe('connected');
    await expect.poll(() => vpn.vpnState.peer).toEqual(PEER);
    expect(commands()).not.toContain('vpn_start');
    expect(commands()).not.toContain('vpn_cleanup_stale');
  });

  it('cleans up a leftover tunnel before reconnecting', async () => {
    wasConnectedTo('London');
    const { vpn, recovery, commands } = await loadVpn({ replies: { vpn_check_stale: { value: true } } });
    await recovery.runStartupRecovery();
    await expect.poll(() => vpn.vpnState.state).toBe('connected');
    expect(commands().indexOf('vpn_cleanup_stale')).toBeLessThan(commands().indexOf('vpn_start'));
    expect(vpn.vpnState).toMatchObject({ staleDetected: false, staleCleanupInProgress: false, lastError: null });
  });

  it('stops without reconnecting when the leftover tunnel cannot be cleaned up', async () => {
    wasConnectedTo('London');
    const { vpn, recovery, commands } = await loadVpn({
      replies: {
        vpn_check_stale: { value: true },
        vpn_cleanup_stale: { error: 'Tunnel stop failed (exit Some(1))' },
      },
    });
    await recovery.runStartupRecovery();
    expect(vpn.vpnState).toMatchObject({
      staleDetected: true,
      staleCleanupInProgress: false,
      lastError: "Couldn't clean up leftover VPN tunnel: Tunnel stop failed (exit Some(1))",
    });
    expect(commands()).not.toContain('vpn_can_reconnect_silently');
    expect(commands()).not.toContain('vpn_start');
  });

  it('turns split routing back on before the reconnect, and reconnects when that fails', async () => {
    wasConnectedTo('London');
    storeRecord('vornel-split-tunnel', { wasRoutingActive: true, mode: 'exclude', selectedByMode: { exclude: ['a'], include: [] } }, 3);
    const { vpn, recovery, split, fake } = await loadVpn();
    await recovery.runStartupRecovery();
    await expect.poll(() => vpn.vpnState.state).toBe('connected');
    const calls = fake?.calls ?? [];
    const enable = calls.findIndex((c) => c.cmd === 'vpn_split_enable');
    expect(calls[enable]?.args).toEqual({ wgInterface: 'vornel-vpn' });
    expect(enable).toBeLessThan(calls.findIndex((c) => c.cmd === 'vpn_start'));
    expect(split.splitTunnelState.lastError).toBe('Split-tunnel routing is not yet supported on this platform');
  });

  it('turns split routing back on without a reconnect when there is nothing to reconnect', async () => {
    storeRecord('vornel-split-tunnel', { wasRoutingActive: true }, 3);
    const { recovery, commands } = await loadVpn();
    await recovery.runStartupRecovery();
    await expect.poll(commands).toContain('vpn_split_enable');
    expect(commands()).not.toContain('vpn_start');
  });

  it('records a failed silent reconnect as a connect failure', async () => {
    wasConnectedTo('London');
    const { vpn, recovery } = await loadVpn({ replies: { vpn_start: { error: 'Failed to invoke pkexec wg-quick: denied' } } });
    await recovery.runStartupRecovery();
    await expect.poll(() => vpn.vpnState.state).toBe('error');
    expect(vpn.vpnState.lastError).toBe('Failed to invoke pkexec wg-quick: denied');
  });
});

describe('force reset', () => {
  it('cleans up and returns to idle, keeping wasConnected for the next start', async () => {
    wasConnectedTo('London');
    const { vpn, recovery, actions } = await loadVpn({ replies: { vpn_stop: { error: 'stuck' } } });
    await actions.connectTo('London');
    await actions.disconnectTunnel();
    const resetting = recovery.forceReset();
    expect(vpn.vpnState.staleCleanupInProgress).toBe(true);
    await resetting;
    expect(vpn.vpnState).toMatchObject({
      state: 'idle',
      peer: null,
      config: null,
      lastError: null,
      staleCleanupInProgress: false,
      staleDetected: false,
      wasConnected: true,
    });
  });

  it('shows and passes on a failed clean-up', async () => {
    const { vpn, recovery } = await loadVpn({ replies: { vpn_cleanup_stale: { error: 'No app config dir: none' } } });
    await expect(recovery.forceReset()).rejects.toBe('No app config dir: none');
    expect(vpn.vpnState).toMatchObject({ staleCleanupInProgress: false, lastError: 'Force reset failed: No app config dir: none' });
  });
});

describe('outside the desktop shell', () => {
  it('neither recovers nor resets anything', async () => {
    wasConnectedTo('London');
    const { vpn, recovery, requests } = await loadVpn({ shell: false });
    await recovery.runStartupRecovery();
    await recovery.forceReset();
    expect(requests).toEqual([]);
    expect(vpn.vpnState).toMatchObject({ state: 'idle', staleCleanupInProgress: false, lastError: null });
  });
});
