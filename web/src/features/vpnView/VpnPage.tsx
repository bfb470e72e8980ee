// The gaming VPN page: connect to the fastest region or a chosen one, watch the state, edit the
// split-tunnel selection. It holds no tunnel logic: the VPN and split-tunnel stores do the work,
// and this page only measures latency through the shell.
import { Plural, Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Navigate } from 'react-router';
import { Spinner } from '../../components/Spinner';
import { Tooltip } from '../../components/Tooltip';
import { isDesktopShell } from '../../lib/bridge';
import {
  SplitTunnelDialog,
  useSplitTunnelStore,
  useVpnStore,
  type VpnConnectionState,
  type VpnRegion,
} from '../vpn';
import { PowerIcon, ShieldIcon, WirelessIcon, ArrowIcon, LockIcon } from './icons';
import { useLatencies, type Ping, pingThroughShell } from './latency';
import { bestRegion, latencyTone, loadLevel, loadTone, orderRegions, type LatencyMap } from './regions';
import './vpnPage.css';

const PLACEHOLDER_ROWS = 7;
// The stores show every failure through their own state, so the page drops the rejections.
const ignore = (run: () => Promise<unknown>) => void run().catch(() => undefined);

const isBusy = (state: VpnConnectionState) => state === 'connecting' || state === 'disconnecting';

function StatePill({ state }: { state: VpnConnectionState }) {
  const pills: Record<VpnConnectionState, [ReactNode, string]> = {
    connected: [<Trans key="c">Connected</Trans>, 'success is-pulsing'],
    connecting: [<Trans key="g">Connecting</Trans>, 'warning'],
    disconnecting: [<Trans key="d">Disconnecting</Trans>, 'warning'],
    error: [<Trans key="e">Error</Trans>, 'danger'],
    idle: [<Trans key="i">Disconnected</Trans>, 'muted'],
  };
  const [label, tone] = pills[state] ?? pills.idle;
  return (
    <span className={`vpn-pill is-${tone}`} data-testid="vpn-state">
      <span className="vpn-pill-dot" aria-hidden="true" />
      {label}
    </span>
  );
}

function LatencyLabel({ ms, measured }: { ms: number | null; measured: boolean }) {
  const { t } = useLingui();
  if (!measured) {
    return (
      <span className="vpn-latency is-measuring" role="img" aria-label={t`Measuring latency`}>
        <span />
        <span />
        <span />
      </span>
    );
  }
  if (ms === null) return <span className="vpn-latency is-none">—</span>;
  return (
    <span className={`vpn-latency is-${latencyTone(ms)}`}>
      {ms}
      <small>
        <Trans>ms</Trans>
      </small>
    </span>
  );
}

function LoadGauge({ loadPct }: { loadPct: number }) {
  const { t } = useLingui();
  const level = loadLevel(loadPct);
  const tone = loadTone(level);
  const rounded = Math.round(loadPct);
  return (
    <span className="vpn-gauge" role="img" aria-label={t`${rounded}% load`}>
      {[25, 50, 75, 100].map((height, index) => (
        <span key={height} className={index < level ? `is-lit is-${tone}` : undefined} style={{ height: `${height}%` }} />
      ))}
    </span>
  );
}

interface RowProps {
  region: VpnRegion;
  latencies: LatencyMap;
  best: boolean;
  current: boolean;
  enabled: boolean;
  onConnect: (region: string) => void;
}

function RegionRow({ region, latencies, best, current, enabled, onConnect }: RowProps) {
  const { t } = useLingui();
  const measured = Object.hasOwn(latencies, region.region);
  const classes = ['vpn-region'];
  if (!region.accessible_to_you) classes.push('is-locked');
  if (current) classes.push('is-current');
  return (
    <li>
      <button type="button" className={classes.join(' ')} disabled={!enabled} onClick={() => onConnect(region.region)} data-region={region.region}>
        <span className="vpn-flag" role="img" aria-label={region.country_code ?? undefined}>
          {region.flag || '🌐'}
        </span>
        <span className="vpn-region-name">
          <span className="vpn-region-title">{region.region}</span>
          {best && !current && (
            <span className="vpn-badge is-fastest">
              <Trans>Fastest</Trans>
            </span>
          )}
          {region.premium_only && (
            <span className="vpn-lock" role="img" aria-label={t`Premium only`}>
              <LockIcon />
            </span>
          )}
        </span>
        <LatencyLabel ms={measured ? (latencies[region.region] ?? null) : null} measured={measured} />
        <LoadGauge loadPct={region.load_pct} />
        <span className="vpn-region-action">
          {current ? (
            <Trans>Active</Trans>
          ) : !region.accessible_to_you ? (
            <Trans>Premium</Trans>
          ) : (
            <>
              <span className="vpn-connect-label">
                <Trans>Connect</Trans>
              </span>
              <ArrowIcon />
            </>
          )}
        </span>
      </button>
    </li>
  );
}

function StatusLine({ state }: { state: VpnConnectionState }) {
  switch (state) {
    case 'connected':
      return <h2 className="vpn-status is-success"><Trans>You're protected</Trans></h2>;
    case 'connecting':
      return <h2 className="vpn-status is-warning"><Trans>Connecting</Trans></h2>;
    case 'disconnecting':
      return <h2 className="vpn-status is-warning"><Trans>Disconnecting</Trans></h2>;
    case 'error':
      return <h2 className="vpn-status is-danger"><Trans>Couldn't connect</Trans></h2>;
    default:
      return <h2 className="vpn-status"><Trans>Not connected</Trans></h2>;
  }
}

function StatusDetail({ best }: { best: string | null }) {
  const { state, peer, lastError, callerCountry } = useVpnStore((s) => ({
    state: s.state,
    peer: s.peer,
    lastError: s.lastError,
    callerCountry: s.callerCountry,
  }));
  if (state === 'connected' && peer) {
    return <p className="vpn-detail"><Trans>Traffic routed through <strong>{peer.server.region}</strong></Trans></p>;
  }
  if (state === 'connecting') return <p className="vpn-detail"><Trans>Bringing up the tunnel</Trans></p>;
  if (state === 'disconnecting') return <p className="vpn-detail"><Trans>Releasing your peer</Trans></p>;
  if (state === 'error' && lastError) return <p className="vpn-detail vpn-error" role="alert">{lastError}</p>;
  if (best) return <p className="vpn-detail"><Trans>One click connects you to <strong>{best}</strong></Trans></p>;
  if (callerCountry) return <p className="vpn-detail"><Trans>Your IP is visible · <strong>{callerCountry}</strong></Trans></p>;
  return <p className="vpn-detail"><Trans>Ready when you are</Trans></p>;
}

function MainButton({ best }: { best: string | null }) {
  const { t } = useLingui();
  const { state, tunnelAvailable, connectTo, disconnectTunnel } = useVpnStore((s) => ({
    state: s.state,
    tunnelAvailable: s.tunnelAvailable,
    connectTo: s.connectTo,
    disconnectTunnel: s.disconnectTunnel,
  }));
  const busy = isBusy(state);
  const connected = state === 'connected';
  const disabled = busy || (!connected && (!best || !tunnelAvailable));
  const press = () => {
    if (busy) return;
    if (connected) ignore(disconnectTunnel);
    else if (best) ignore(() => connectTo(best));
  };
  const tone = connected ? 'is-success' : state === 'error' ? 'is-danger' : '';
  return (
    <div className="vpn-main">
      <button
        type="button"
        className={`vpn-power ${tone}`}
        disabled={disabled}
        onClick={press}
        aria-label={busy ? (state === 'connecting' ? t`Connecting` : t`Disconnecting`) : connected ? t`Disconnect VPN` : t`Connect VPN`}
        data-testid="vpn-main"
      >
        {connected && <span className="vpn-ring" aria-hidden="true" />}
        {connected && <span className="vpn-ring is-late" aria-hidden="true" />}
        {busy ? <Spinner size="lg" /> : <PowerIcon />}
      </button>
      {!busy && <span className="vpn-main-label">{connected ? <Trans>Disconnect VPN</Trans> : <Trans>Connect VPN</Trans>}</span>}
      <span className="vpn-hint">
        {connected ? <Trans>Tap to disconnect</Trans> : busy ? ' ' : best ? <Trans>Tap to connect</Trans> : <Trans>Pick a server →</Trans>}
      </span>
    </div>
  );
}

function RecoveryButtons() {
  const { t } = useLingui();
  const { state, staleCleanupInProgress, cancelConnect, forceReset } = useVpnStore((s) => ({
    state: s.state,
    staleCleanupInProgress: s.staleCleanupInProgress,
    cancelConnect: s.cancelConnect,
    forceReset: s.forceReset,
  }));
  if (state === 'connecting') {
    return (
      <Tooltip text={t`Abort the in-flight connect. Use if it's stuck waiting on UAC, a slow handshake, or a leftover service.`}>
        <button type="button" className="vpn-secondary" onClick={() => ignore(cancelConnect)}>
          <Trans>Cancel</Trans>
        </button>
      </Tooltip>
    );
  }
  if (state !== 'error') return null;
  return (
    <Tooltip text={t`Tear down the local WireGuard tunnel service. Restores internet routing if the disconnect got stuck.`}>
      <button type="button" className="vpn-secondary is-danger" disabled={staleCleanupInProgress} onClick={() => ignore(forceReset)}>
        {staleCleanupInProgress ? (
          <>
            <Spinner size="sm" />
            <Trans>Resetting…</Trans>
          </>
        ) : (
          <Trans>Force reset VPN</Trans>
        )}
      </button>
    </Tooltip>
  );
}

function PeerValues() {
  const { state, peer } = useVpnStore((s) => ({ state: s.state, peer: s.peer }));
  if (state !== 'connected' || !peer) return null;
  return (
    <dl className="vpn-peer">
      <div>
        <dt><Trans>Tunnel IP</Trans></dt>
        <dd>{peer.assigned_ip}</dd>
      </div>
      <div>
        <dt><Trans>Gateway</Trans></dt>
        <dd>{peer.server.host}</dd>
      </div>
    </dl>
  );
}

function InstallBanner() {
  const { tunnelAvailable, tunnelInstallHint, checkTunnelAvailable } = useVpnStore((s) => ({
    tunnelAvailable: s.tunnelAvailable,
    tunnelInstallHint: s.tunnelInstallHint,
    checkTunnelAvailable: s.checkTunnelAvailable,
  }));
  if (tunnelAvailable || !tunnelInstallHint) return null;
  return (
    <div className="vpn-banner" role="status">
      <strong><Trans>WireGuard not detected</Trans></strong>
      <span className="vpn-banner-hint" title={tunnelInstallHint}>{tunnelInstallHint}</span>
      <button type="button" className="vpn-secondary" onClick={() => ignore(checkTunnelAvailable)}>
        <Trans>Re-check</Trans>
      </button>
    </div>
  );
}

function ServerColumn({ latencies, best }: { latencies: LatencyMap; best: string | null }) {
  const { t } = useLingui();
  const [filter, setFilter] = useState('');
  const { regions, state, peer, connectTo } = useVpnStore((s) => ({
    regions: s.regions,
    state: s.state,
    peer: s.peer,
    connectTo: s.connectTo,
  }));
  const ordered = useMemo(() => orderRegions(regions, latencies, filter), [regions, latencies, filter]);
  const busy = isBusy(state);
  const currentRegion = state === 'connected' && peer ? peer.server.region : null;
  let list: ReactNode;
  if (regions.length === 0) {
    list = Array.from({ length: PLACEHOLDER_ROWS }, (_, index) => <li key={index} className="vpn-region-placeholder" aria-hidden="true" />);
  } else if (ordered.length === 0) {
    list = <li className="vpn-empty"><Trans>No matches</Trans></li>;
  } else {
    list = ordered.map((region) => {
      const current = region.region === currentRegion;
      return (
        <RegionRow
          key={region.region}
          region={region}
          latencies={latencies}
          best={region.region === best}
          current={current}
          enabled={region.accessible_to_you && !current && !busy}
          onConnect={(name) => ignore(() => connectTo(name))}
        />
      );
    });
  }
  return (
    <section className="vpn-servers" aria-labelledby="vpn-servers-title">
      <div className="vpn-servers-head">
        <h2 id="vpn-servers-title"><Trans>Servers</Trans></h2>
        <span className="vpn-count">{regions.length === 0 ? '—' : regions.length}</span>
      </div>
      <input
        className="vpn-filter"
        type="search"
        value={filter}
        placeholder={t`Filter regions`}
        aria-label={t`Filter regions`}
        onChange={(event) => setFilter(event.target.value)}
      />
      <ul className="vpn-region-list">{list}</ul>
    </section>
  );
}

function SplitButton({ onOpen }: { onOpen: () => void }) {
  const { routingActive, mode, selectedByMode } = useSplitTunnelStore((s) => ({
    routingActive: s.routingActive,
    mode: s.mode,
    selectedByMode: s.selectedByMode,
  }));
  const count = selectedByMode[mode]?.length ?? 0;
  return (
    <button type="button" className={`vpn-split${routingActive ? ' is-on' : ''}`} data-testid="vpn-split" onClick={onOpen}>
      <WirelessIcon />
      <Trans>Split tunneling</Trans>
      <span className="vpn-badge">{routingActive ? <Trans>On</Trans> : <Trans>Off</Trans>}</span>
      {count > 0 && (
        <span className="vpn-split-count">
          {'· '}
          {mode === 'exclude' ? (
            <Plural value={count} one="# app bypass VPN" other="# apps bypass VPN" />
          ) : (
            <Plural value={count} one="# app through VPN" other="# apps through VPN" />
          )}
        </span>
      )}
    </button>
  );
}

/** Starts the page's three requests at once as it opens; a device is registered only if it has none. */
function useOpenRequests(): void {
  const { deviceId, checkTunnelAvailable, ensureRegistered, loadRegions } = useVpnStore((s) => ({
    deviceId: s.deviceId,
    checkTunnelAvailable: s.checkTunnelAvailable,
    ensureRegistered: s.ensureRegistered,
    loadRegions: s.loadRegions,
  }));
  const [needsDevice] = useState(() => !deviceId);
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    ignore(checkTunnelAvailable);
    if (needsDevice) ignore(ensureRegistered);
    ignore(loadRegions);
  }, [checkTunnelAvailable, ensureRegistered, loadRegions, needsDevice]);
}

export function VpnView({ ping = pingThroughShell }: { ping?: Ping }) {
  const [dialogOpen, setDialogOpen] = useState(false);
  // The dialog's search text lives as long as the page, so it survives closing the dialog.
  const [appSearch, setAppSearch] = useState('');
  const { regions, nearestAccessibleRegion, state } = useVpnStore((s) => ({
    regions: s.regions,
    nearestAccessibleRegion: s.nearestAccessibleRegion,
    state: s.state,
  }));
  useOpenRequests();
  const latencies = useLatencies(regions, ping);
  const best = useMemo(() => bestRegion(regions, latencies, nearestAccessibleRegion), [regions, latencies, nearestAccessibleRegion]);
  const connected = state === 'connected';
  return (
    <div className="vpn-page" data-testid="vpn-page">
      <header className="vpn-header">
        <span className={`vpn-shield${connected ? ' is-success' : ''}`}>
          <ShieldIcon />
        </span>
        <h1><Trans>Vornel VPN</Trans></h1>
        <span className="vpn-badge"><Trans>Free</Trans></span>
        <StatePill state={state} />
      </header>
      <InstallBanner />
      <div className="vpn-body">
        <section className="vpn-status-column" aria-live="polite">
          <StatusLine state={state} />
          <StatusDetail best={best} />
          <MainButton best={best} />
          <RecoveryButtons />
          <PeerValues />
        </section>
        <ServerColumn latencies={latencies} best={best} />
      </div>
      <footer className="vpn-footer">
        <SplitButton onOpen={() => setDialogOpen(true)} />
        <span className="vpn-guest"><Trans>Anonymous guest device</Trans></span>
      </footer>
      {dialogOpen && <SplitTunnelDialog search={appSearch} onSearchChange={setAppSearch} onClose={() => setDialogOpen(false)} />}
    </div>
  );
}

export default function VpnPage() {
  if (!isDesktopShell) return <Navigate to="/dashboard" replace />;
  return <VpnView />;
}
