import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation, useNavigationType } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { splitTunnelActions, splitTunnelState, vpnActions, vpnState, type VpnRegion, type VpnState } from '../vpn';
import { defaultVpnState } from '../vpn/state';
import type { Ping } from './latency';
import VpnPage, { VpnView } from './VpnPage';

const region = (name: string, extra: Partial<VpnRegion> = {}): VpnRegion => ({
  region: name,
  gateways: [{ host: `${name}.gw` }],
  accessible_to_you: true,
  distance_km: 100,
  country_code: 'DE',
  flag: '🇩🇪',
  premium_only: false,
  load_pct: 10,
  ...extra,
});

const REGIONS = [
  region('eu-west', { distance_km: 50 }),
  region('us-east', { distance_km: 6000 }),
  region('asia', { accessible_to_you: false, premium_only: true, distance_km: 9000 }),
  region('nowhere', { gateways: undefined, distance_km: 20 }),
];

/** Pings that answer only when the test says so, the oldest waiting ping of a host first. */
function heldPings() {
  const waiting = new Map<string, ((ms: number | null) => void)[]>();
  const ping: Ping = (host) => new Promise((resolve) => waiting.set(host, [...(waiting.get(host) ?? []), resolve]));
  const answer = async (host: string, ms: number | null) => {
    await vi.waitFor(() => expect(waiting.get(host)?.length).toBeTruthy());
    await act(async () => waiting.get(host)!.shift()!(ms));
  };
  return { ping, answer };
}

// valtio tells its views after a microtask.
async function setVpn(patch: Partial<VpnState>) {
  await act(async () => void Object.assign(vpnState, patch));
}

function spyActions() {
  const names = ['checkTunnelAvailable', 'ensureRegistered', 'loadRegions', 'connectTo', 'disconnectTunnel', 'cancelConnect', 'forceReset'] as const;
  return Object.fromEntries(names.map((name) => [name, vi.spyOn(vpnActions, name).mockResolvedValue(undefined)])) as Record<
    (typeof names)[number],
    ReturnType<typeof vi.fn>
  >;
}

const regionRow = (name: string) => document.querySelector<HTMLButtonElement>(`[data-region="${name}"]`)!;
const mainButton = () => screen.getByTestId('vpn-main') as HTMLButtonElement;
const rowOrder = () => [...document.querySelectorAll('[data-region]')].map((row) => row.getAttribute('data-region'));

const renderWithI18n = (ui: ReactNode) => render(<I18nProvider i18n={i18n}>{ui}</I18nProvider>);

function renderView(ping: Ping) {
  return renderWithI18n(
    <MemoryRouter>
      <VpnView ping={ping} />
    </MemoryRouter>,
  );
}

let actions: ReturnType<typeof spyActions>;

beforeAll(() => activateEnglish());

beforeEach(() => {
  Object.assign(vpnState, defaultVpnState(), { tunnelAvailable: true });
  Object.assign(splitTunnelState, { mode: 'exclude', selectedByMode: { exclude: [], include: [] }, routingActive: false });
  actions = spyActions();
});

afterEach(cleanup);

describe('the VPN page', () => {
  it('asks for availability, a device and the regions at once, and registers only a device that has none', () => {
    renderView(heldPings().ping);
    expect(actions.checkTunnelAvailable).toHaveBeenCalledTimes(1);
    expect(actions.ensureRegistered).toHaveBeenCalledTimes(1);
    expect(actions.loadRegions).toHaveBeenCalledTimes(1);
    cleanup();

    Object.assign(vpnState, { deviceId: 'device-1' });
    renderView(heldPings().ping);
    expect(actions.ensureRegistered).toHaveBeenCalledTimes(1);
    expect(actions.loadRegions).toHaveBeenCalledTimes(2);
  });

  it('shows placeholders, then measures every region and moves "Fastest" from the nearest to the quickest', async () => {
    const { ping, answer } = heldPings();
    renderView(ping);
    expect(document.querySelectorAll('.vpn-region-placeholder')).toHaveLength(7);
    expect(screen.getByText('—', { selector: '.vpn-count' })).toBeTruthy();

    await setVpn({ regions: REGIONS, nearestAccessibleRegion: 'eu-west' });
    expect(within(regionRow('eu-west')).getByText('Fastest')).toBeTruthy();
    expect(within(regionRow('eu-west')).getByRole('img', { name: 'Measuring latency' })).toBeTruthy();
    await vi.waitFor(() => expect(within(regionRow('nowhere')).getByText('—')).toBeTruthy());
    expect(screen.getByText('One click connects you to', { exact: false }).textContent).toContain('eu-west');

    await answer('us-east.gw', 31);
    expect(within(regionRow('us-east')).getByText('Fastest')).toBeTruthy();
    expect(within(regionRow('eu-west')).queryByText('Fastest')).toBeNull();
    await answer('eu-west.gw', 120);
    await answer('asia.gw', 2);
    expect(rowOrder()).toEqual(['us-east', 'eu-west', 'nowhere', 'asia']);
    expect(within(regionRow('us-east')).getByText('31').className).toContain('is-success');
    expect(within(regionRow('eu-west')).getByText('120').className).toContain('is-warning');
    expect(within(regionRow('asia')).getByText('Premium')).toBeTruthy();
    expect(within(regionRow('asia')).queryByText('Fastest')).toBeNull();
    expect(regionRow('asia').disabled).toBe(true);

    fireEvent.click(mainButton());
    expect(actions.connectTo).toHaveBeenCalledWith('us-east');
    fireEvent.click(regionRow('eu-west'));
    expect(actions.connectTo).toHaveBeenLastCalledWith('eu-west');
  });

  it('a newer region list silences the pass of the older one', async () => {
    const { ping, answer } = heldPings();
    renderView(ping);
    await setVpn({ regions: [region('eu-west')] });
    await vi.waitFor(() => expect(regionRow('eu-west')).toBeTruthy());
    await setVpn({ regions: [region('eu-west'), region('us-east')] });
    await answer('eu-west.gw', 40);
    expect(within(regionRow('eu-west')).getByRole('img', { name: 'Measuring latency' })).toBeTruthy();
    await answer('eu-west.gw', 45);
    expect(within(regionRow('eu-west')).getByText('45')).toBeTruthy();
  });

  it('filters the list and says when nothing matches', async () => {
    renderView(heldPings().ping);
    await setVpn({ regions: REGIONS });
    fireEvent.change(screen.getByPlaceholderText('Filter regions'), { target: { value: ' EU' } });
    expect(rowOrder()).toEqual(['eu-west']);
    fireEvent.change(screen.getByPlaceholderText('Filter regions'), { target: { value: 'zzz' } });
    expect(screen.getByText('No matches')).toBeTruthy();
  });

  it.each([
    {
      why: 'no best region',
      patch: { regions: [region('asia', { accessible_to_you: false })] },
      hint: 'Pick a server →',
      rowEnabled: false,
    },
    {
      why: 'the tunnel tool is missing',
      patch: { regions: [region('eu-west')], nearestAccessibleRegion: 'eu-west', tunnelAvailable: false, tunnelInstallHint: 'sudo apt install wireguard-tools' },
      hint: 'Tap to connect',
      rowEnabled: true,
    },
  ])('the main button is disabled with $why, rows stay as they are', async ({ patch, hint, rowEnabled }) => {
    renderView(heldPings().ping);
    await setVpn(patch);
    expect(mainButton().disabled).toBe(true);
    expect(screen.getByText(hint)).toBeTruthy();
    expect(regionRow(patch.regions[0]!.region).disabled).toBe(!rowEnabled);
  });

  it('warns when WireGuard is missing and checks again on request', async () => {
    renderView(heldPings().ping);
    await setVpn({ tunnelAvailable: false, tunnelInstallHint: 'sudo apt install wireguard-tools' });
    expect(screen.getByText('WireGuard not detected')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Re-check' }));
    expect(actions.checkTunnelAvailable).toHaveBeenCalledTimes(2);
  });

  it('while connected shows the protection, the peer and the active row, and the button disconnects', async () => {
    renderView(heldPings().ping);
    await setVpn({
      regions: REGIONS,
      state: 'connected',
      peer: { peer_id: 'p1', assigned_ip: '10.66.1.2/32', server: { region: 'us-east', host: '127.0.0.1' }, expires_at: null },
    });
    expect(screen.getByText("You're protected")).toBeTruthy();
    expect(screen.getByTestId('vpn-state').textContent).toBe('Connected');
    expect(screen.getByText('10.66.1.2/32')).toBeTruthy();
    expect(screen.getByText('127.0.0.1')).toBeTruthy();
    expect(within(regionRow('us-east')).getByText('Active')).toBeTruthy();
    expect(regionRow('us-east').disabled).toBe(true);
    expect(regionRow('eu-west').disabled).toBe(false);
    expect(screen.getByText('Tap to disconnect')).toBeTruthy();
    fireEvent.click(mainButton());
    expect(actions.disconnectTunnel).toHaveBeenCalledTimes(1);
    expect(actions.connectTo).not.toHaveBeenCalled();
  });

  it('while connecting everything waits except "Cancel"', async () => {
    renderView(heldPings().ping);
    await setVpn({ regions: REGIONS, nearestAccessibleRegion: 'eu-west', state: 'connecting' });
    expect(mainButton().disabled).toBe(true);
    expect(regionRow('eu-west').disabled).toBe(true);
    expect(screen.getByText('Bringing up the tunnel')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(actions.cancelConnect).toHaveBeenCalledTimes(1);
  });

  it('after an error shows the text with its line breaks, connects again and offers the force reset', async () => {
    renderView(heldPings().ping);
    const text = 'Tunnel stop failed (exit 1): busy\n\nLocal tunnel is still active.';
    await setVpn({ regions: REGIONS, nearestAccessibleRegion: 'eu-west', state: 'error', lastError: text });
    expect(screen.getByText("Couldn't connect")).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe(text);
    fireEvent.click(screen.getByRole('button', { name: 'Force reset VPN' }));
    expect(actions.forceReset).toHaveBeenCalledTimes(1);
    fireEvent.click(mainButton());
    expect(actions.connectTo).toHaveBeenCalledWith('eu-west');

    await setVpn({ staleCleanupInProgress: true });
    expect(screen.getByRole('button', { name: /Resetting…/ })).toHaveProperty('disabled', true);
  });

  it.each([
    { mode: 'exclude' as const, ids: ['a', 'b', 'c'], label: '· 3 apps bypass VPN' },
    { mode: 'include' as const, ids: ['a'], label: '· 1 app through VPN' },
  ])('the split-tunnel button counts the stored ids of the $mode mode', ({ mode, ids, label }) => {
    Object.assign(splitTunnelState, { mode, selectedByMode: { exclude: [], include: [], [mode]: ids }, routingActive: true });
    renderView(heldPings().ping);
    expect(screen.getByText(label)).toBeTruthy();
    expect(within(screen.getByTestId('vpn-split')).getByText('On')).toBeTruthy();
  });
});

it('the split-tunnel button opens the dialog, whose search text outlives closing it', async () => {
  vi.spyOn(splitTunnelActions, 'loadApps').mockResolvedValue(undefined);
  vi.spyOn(splitTunnelActions, 'refreshStatus').mockResolvedValue(undefined);
  renderView(heldPings().ping);
  fireEvent.click(screen.getByTestId('vpn-split'));
  const search = () => screen.getByRole('dialog').querySelector('input[type="search"], input[type="text"]') as HTMLInputElement;
  fireEvent.change(search(), { target: { value: 'steam' } });
  fireEvent.click(screen.getByRole('button', { name: 'Close' }));
  expect(screen.queryByRole('dialog')).toBeNull();
  fireEvent.click(screen.getByTestId('vpn-split'));
  expect(search().value).toBe('steam');
});

describe('outside the shell', () => {
  it('the page replaces its history entry with the dashboard', () => {
    let seen = '';
    function Where() {
      seen = `${useNavigationType()} ${useLocation().pathname}`;
      return null;
    }
    renderWithI18n(
      <MemoryRouter initialEntries={['/home', '/vpn']} initialIndex={1}>
        <Routes>
          <Route path="/vpn" element={<VpnPage />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
    );
    expect(seen).toBe('REPLACE /dashboard');
    expect(actions.loadRegions).not.toHaveBeenCalled();
  });
});
