// The split-tunnel store: which apps bypass the VPN (exclude) or alone use it (include), and
// whether per-app routing is on. The selection is kept in "vornel-split-tunnel" at version 3.
// Windows user agents drive the split engine, every other platform the split-tunnel commands.
import { proxy } from 'valtio';
import { isDesktopShell } from '../../lib/bridge';
import { clock } from '../../lib/clock';
import { isRecord, textList } from '../../lib/guards';
import { createStoreHook } from '../../lib/storeHook';
import { invokeNative } from './native';
import { readStored, writeStored } from './persist';
import { vpnState } from './state';

export const SPLIT_STORAGE_KEY = 'vornel-split-tunnel';
export const SPLIT_STORAGE_VERSION = 3;
export const DESKTOP_REQUIRED = 'Split tunneling requires the desktop app';
const RELAUNCH_STATUS_MS = 400;

export type SplitMode = 'exclude' | 'include';

export interface DesktopApp {
  id: string;
  name: string;
  exec: string;
  icon: string;
  comment: string | null;
}

export interface SplitTunnelState {
  selectedByMode: Record<SplitMode, string[]>;
  mode: SplitMode;
  apps: DesktopApp[];
  appsLoading: boolean;
  routingActive: boolean;
  wasRoutingActive: boolean;
  tunneledProcessCount: number;
  lastError: string | null;
  busy: boolean;
}

export interface EngineConfigPayload {
  mode: SplitMode;
  selected_exes: string[];
}

interface SplitStatus {
  routing_active: boolean;
  tunneled_process_count: number;
}

interface EngineStatus {
  running: boolean;
  packets_seen: number;
  last_error: string | null;
}

const isMode = (value: unknown): value is SplitMode => value === 'exclude' || value === 'include';

/** Brings a stored state of an older version up to version 3. */
export function migrateSplitState(stored: Record<string, unknown>, version: number): Record<string, unknown> {
  if (Object.keys(stored).length === 0) return stored;
  let state = { ...stored };
  if (version < 2) state = { ...state, selectedIds: textList(state.enabledIds), mode: 'include' };
  if (version < 3) {
    const ids = textList(state.selectedIds);
    const mode: SplitMode = isMode(state.mode) ? state.mode : 'exclude';
    const other: SplitMode = mode === 'exclude' ? 'include' : 'exclude';
    state = { ...state, mode, selectedByMode: { [mode]: ids, [other]: [] } };
  }
  return state;
}

function restoredFields(stored: Record<string, unknown>): Partial<SplitTunnelState> {
  const fields: Partial<SplitTunnelState> = {};
  const byMode = stored.selectedByMode;
  if (isRecord(byMode)) {
    fields.selectedByMode = { exclude: textList(byMode.exclude), include: textList(byMode.include) };
  }
  if (isMode(stored.mode)) fields.mode = stored.mode;
  if (typeof stored.wasRoutingActive === 'boolean') fields.wasRoutingActive = stored.wasRoutingActive;
  return fields;
}

function initialState(): SplitTunnelState {
  return {
    selectedByMode: { exclude: [], include: [] },
    mode: 'exclude',
    apps: [],
    appsLoading: false,
    routingActive: false,
    wasRoutingActive: false,
    tunneledProcessCount: 0,
    lastError: null,
    busy: false,
  };
}

function loadSplitState(): SplitTunnelState {
  const stored = readStored(SPLIT_STORAGE_KEY);
  if (!stored) return initialState();
  const migrated = stored.version === SPLIT_STORAGE_VERSION;
  const fields = migrated ? stored.state : migrateSplitState(stored.state, stored.version);
  const state = { ...initialState(), ...restoredFields(fields) };
  if (!migrated) persist(state);
  return state;
}

function persist(state: SplitTunnelState): void {
  writeStored(
    SPLIT_STORAGE_KEY,
    { selectedByMode: state.selectedByMode, mode: state.mode, wasRoutingActive: state.routingActive },
    SPLIT_STORAGE_VERSION,
  );
}

export const splitTunnelState = proxy<SplitTunnelState>(loadSplitState());

function setSplit(patch: Partial<SplitTunnelState>): void {
  Object.assign(splitTunnelState, patch);
  persist(splitTunnelState);
}

function usesEngine(): boolean {
  return typeof navigator !== 'undefined' && navigator.userAgent.toLowerCase().includes('windows');
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  return error instanceof Error ? error.message : String(error);
}

export function engineConfig(state: SplitTunnelState = splitTunnelState): EngineConfigPayload {
  const exes: string[] = [];
  for (const id of state.selectedByMode[state.mode]) {
    const exec: unknown = state.apps.find((app) => app.id === id)?.exec;
    if (typeof exec === 'string' && exec !== '') exes.push(exec.toLowerCase());
  }
  return { mode: state.mode, selected_exes: exes };
}

function pushConfig(): void {
  if (!isDesktopShell || !usesEngine() || !splitTunnelState.routingActive) return;
  invokeNative('vpn_split_engine_update_config', { config: engineConfig() }).catch(() => undefined);
}

export async function loadApps(): Promise<void> {
  if (!isDesktopShell) {
    setSplit({ apps: [], appsLoading: false });
    return;
  }
  setSplit({ appsLoading: true });
  try {
    const apps = await invokeNative<DesktopApp[]>('vpn_split_list_apps');
    setSplit({ apps: Array.isArray(apps) ? apps : [], appsLoading: false, lastError: null });
  } catch (error) {
    setSplit({ appsLoading: false, lastError: failureText(error) });
  }
}

export async function refreshStatus(): Promise<void> {
  if (!isDesktopShell) return;
  try {
    if (usesEngine()) {
      const status = await invokeNative<EngineStatus>('vpn_split_engine_status');
      setSplit({
        routingActive: status.running,
        tunneledProcessCount: status.packets_seen,
        ...(status.last_error !== null && { lastError: status.last_error }),
      });
    } else {
      const status = await invokeNative<SplitStatus>('vpn_split_status');
      setSplit({ routingActive: status.routing_active, tunneledProcessCount: status.tunneled_process_count });
    }
  } catch {
    // The status stays as it was; the next query tries again.
  }
}

export function toggle(appId: string): void {
  const { mode, selectedByMode } = splitTunnelState;
  const list = selectedByMode[mode];
  const next = list.includes(appId) ? list.filter((id) => id !== appId) : [...list, appId];
  setSplit({ selectedByMode: { ...selectedByMode, [mode]: next } });
  pushConfig();
}

export function setMode(mode: SplitMode): void {
  setSplit({ mode });
  pushConfig();
}

export async function enableRouting(wgInterface: string): Promise<void> {
  if (!isDesktopShell) {
    setSplit({ lastError: DESKTOP_REQUIRED });
    return;
  }
  setSplit({ busy: true, lastError: null });
  try {
    if (usesEngine()) {
      await invokeNative('vpn_split_engine_start', { config: engineConfig() });
      await engageIfVpnConnected();
    } else {
      await invokeNative('vpn_split_enable', { wgInterface });
    }
    setSplit({ wasRoutingActive: true });
    await refreshStatus();
  } catch (error) {
    setSplit({ lastError: failureText(error) });
  } finally {
    setSplit({ busy: false });
  }
}

export async function disableRouting(): Promise<void> {
  if (!isDesktopShell) return;
  setSplit({ busy: true, lastError: null });
  try {
    await invokeNative(usesEngine() ? 'vpn_split_engine_stop' : 'vpn_split_disable');
    setSplit({ wasRoutingActive: false });
    await refreshStatus();
  } catch (error) {
    setSplit({ lastError: failureText(error) });
  } finally {
    setSplit({ busy: false });
  }
}

export async function launchApp(exec: string): Promise<void> {
  if (!isDesktopShell) return;
  setSplit({ lastError: null });
  try {
    await invokeNative('vpn_split_launch', { exec });
  } catch (error) {
    setSplit({ lastError: failureText(error) });
    throw error;
  }
  clock.setTimeout(() => void refreshStatus(), RELAUNCH_STATUS_MS);
}

/** On the engine path, points the engine at the tunnel's address once the VPN is connected. */
export async function engageIfVpnConnected(): Promise<void> {
  if (!isDesktopShell || !usesEngine()) return;
  const ip = vpnState.peer?.assigned_ip;
  if (vpnState.state !== 'connected' || !ip) return;
  try {
    await invokeNative('vpn_split_engine_engage', { tunnelIpv4: ip });
  } catch (error) {
    setSplit({ lastError: `Routing engaged failed: ${failureText(error)}` });
  }
}

export const splitTunnelActions = {
  loadApps,
  refreshStatus,
  toggle,
  setMode,
  enableRouting,
  disableRouting,
  launchApp,
};

export const useSplitTunnelStore = createStoreHook(splitTunnelState, splitTunnelActions);
