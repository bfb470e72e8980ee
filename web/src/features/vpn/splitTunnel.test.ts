import { afterEach, describe, expect, it } from 'vitest';
import { loadVpn, PEER, storeRecord, TOKENS } from './vpnTestKit';

afterEach(() => localStorage.clear());

const KEY = 'vornel-split-tunnel';
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null') as { state: Record<string, unknown>; version: number };
const APPS = [
  { id: 'a', name: 'Alpha', exec: 'Alpha.EXE', icon: '', comment: null },
  { id: 'b', name: 'Beta', exec: '', icon: '', comment: null },
];

describe('the stored selection', () => {
  it.each([
    ['version 1', { enabledIds: ['x', 'y'] }, 1, 'include', { exclude: [], include: ['x', 'y'] }],
    ['version 2 in exclude mode', { selectedIds: ['x'], mode: 'exclude' }, 2, 'exclude', { exclude: ['x'], include: [] }],
    ['version 2 without a mode', { selectedIds: ['x'] }, 2, 'exclude', { exclude: ['x'], include: [] }],
    ['version 2 in include mode', { selectedIds: ['x'], mode: 'include' }, 2, 'include', { exclude: [], include: ['x'] }],
  ])('migrates a record of %s and writes it back at version 3', async (_, state, version, mode, selectedByMode) => {
    storeRecord(KEY, state, version);
    const { split } = await loadVpn();
    expect(split.splitTunnelState).toMatchObject({ mode, selectedByMode });
    expect(stored()).toEqual({ state: { mode, selectedByMode, wasRoutingActive: false }, version: 3 });
  });

  it('keeps an empty stored state as it is', async () => {
    storeRecord(KEY, {}, 1);
    const { split } = await loadVpn();
    expect(split.splitTunnelState).toMatchObject({ mode: 'exclude', selectedByMode: { exclude: [], include: [] } });
  });

  it('brings back the routing of the last run, and the first change stores the live value', async () => {
    storeRecord(KEY, { wasRoutingActive: true, mode: 'exclude', selectedByMode: { exclude: ['a'], include: [] } }, 3);
    const { split } = await loadVpn();
    expect(split.splitTunnelState).toMatchObject({ wasRoutingActive: true, routingActive: false });
    split.toggle('b');
    expect(stored().state.wasRoutingActive).toBe(false);
    expect(split.splitTunnelState.wasRoutingActive).toBe(true);
  });

  it('ignores stored fields of the wrong form', async () => {
    storeRecord(KEY, { mode: 'sideways', selectedByMode: { exclude: [1, 'a'] }, wasRoutingActive: 'yes', apps: APPS }, 3);
    const { split } = await loadVpn();
    expect(split.splitTunnelState).toMatchObject({
      mode: 'exclude',
      selectedByMode: { exclude: ['a'], include: [] },
      wasRoutingActive: false,
      apps: [],
    });
  });
});

describe('selection', () => {
  it('toggles ids in the current mode only and keeps both lists across mode changes', async () => {
    const { split } = await loadVpn();
    split.toggle('a');
    split.toggle('b');
    split.toggle('a');
    split.toggle('a');
    expect(split.splitTunnelState.selectedByMode).toEqual({ exclude: ['b', 'a'], include: [] });
    split.setMode('include');
    split.toggle('c');
    split.setMode('exclude');
    expect(stored().state).toEqual({ mode: 'exclude', selectedByMode: { exclude: ['b', 'a'], include: ['c'] }, wasRoutingActive: false });
  });

  it('builds the engine configuration from loaded apps, lower-cased, skipping empty and unknown ones', async () => {
    const { split } = await loadVpn({ replies: { vpn_split_list_apps: { value: APPS } } });
    for (const id of ['a', 'b', 'missing']) split.toggle(id);
    expect(split.engineConfig()).toEqual({ mode: 'exclude', selected_exes: [] });
    await split.loadApps();
    expect(split.engineConfig()).toEqual({ mode: 'exclude', selected_exes: ['alpha.exe'] });
  });

  it('still stores the selection outside the shell, and refuses routing there', async () => {
    const { split } = await loadVpn({ shell: false });
    split.toggle('a');
    await split.enableRouting('vornel-vpn');
    await split.loadApps();
    expect(split.splitTunnelState).toMatchObject({ lastError: 'Split tunneling requires the desktop app', apps: [], appsLoading: false });
    expect(stored().state.selectedByMode).toEqual({ exclude: ['a'], include: [] });
  });
});

describe('routing on this platform', () => {
  it('records the refusal of the routing commands and ends not busy', async () => {
    const { split, fake } = await loadVpn();
    const enabling = split.enableRouting('vornel-vpn');
    expect(split.splitTunnelState.busy).toBe(true);
    await enabling;
    expect(fake?.calls.at(-1)).toEqual({ cmd: 'vpn_split_enable', args: { wgInterface: 'vornel-vpn' } });
    expect(split.splitTunnelState).toMatchObject({
      busy: false,
      wasRoutingActive: false,
      lastError: 'Split-tunnel routing is not yet supported on this platform',
    });
  });

  it('turns routing off and reads the status', async () => {
    storeRecord(KEY, { wasRoutingActive: true }, 3);
    const { split, commands } = await loadVpn();
    await split.disableRouting();
    expect(commands()).toEqual(['vpn_split_disable', 'vpn_split_status']);
    expect(split.splitTunnelState).toMatchObject({ wasRoutingActive: false, routingActive: false, busy: false, lastError: null });
  });

  it('keeps the status when the query fails, and shows a failed app list', async () => {
    const { split } = await loadVpn({
      replies: { vpn_split_status: { error: 'x' }, vpn_split_list_apps: { error: 'Cannot read applications' } },
    });
    await split.refreshStatus();
    await split.loadApps();
    expect(split.splitTunnelState).toMatchObject({ routingActive: false, appsLoading: false, lastError: 'Cannot read applications' });
  });

  it('fails an app launch with its text', async () => {
    const { split } = await loadVpn({ replies: { vpn_split_launch: { error: 'Per-app routing is not yet available on this platform' } } });
    await expect(split.launchApp('game')).rejects.toBe('Per-app routing is not yet available on this platform');
    expect(split.splitTunnelState.lastError).toBe('Per-app routing is not yet available on this platform');
  });
});

describe('the engine path (Windows user agents)', () => {
  const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)';

  it('starts the engine with the selection and engages it with the tunnel address', async () => {
    storeRecord('vornel-vpn', { deviceId: 'dev-1', tokens: TOKENS(3_600_000) }, 1);
    const { split, actions, fake } = await loadVpn({
      userAgent: WINDOWS,
      replies: {
        vpn_split_list_apps: { value: APPS },
        vpn_split_engine_start: { value: null },
        vpn_split_engine_engage: { error: 'driver missing' },
        vpn_split_engine_status: { value: { running: true, packets_seen: 3, last_error: null } },
      },
    });
    await split.loadApps();
    split.toggle('a');
    await actions.connectTo('Frankfurt');
    await split.enableRouting('ignored');
    const calls = fake?.calls ?? [];
    expect(calls.find((c) => c.cmd === 'vpn_split_engine_start')?.args).toEqual({
      config: { mode: 'exclude', selected_exes: ['alpha.exe'] },
    });
    expect(calls.filter((c) => c.cmd === 'vpn_split_engine_engage').map((c) => c.args)).toContainEqual({
      tunnelIpv4: PEER.assigned_ip,
    });
    expect(split.splitTunnelState).toMatchObject({
      routingActive: true,
      tunneledProcessCount: 3,
      wasRoutingActive: true,
      lastError: 'Routing engaged failed: driver missing',
    });
  });
});
