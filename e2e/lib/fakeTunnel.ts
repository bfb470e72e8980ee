// The shell's tunnel commands for a page in Chromium, answering as the native ones do on Linux:
// installed after the fake bridge (web/src/lib/testing/fakeBridge.ts), it puts itself in front of
// it and hands every other command on. Playwright ships the function as source text, so it uses
// nothing outside its own body.

export interface FakeTunnelOptions {
  /** Round trip by gateway host in ms; the ping takes that long. A missing host does not answer. */
  pings: Record<string, number | null>;
  available?: boolean;
}

export interface FakeTunnelControl {
  /** The configuration of the running tunnel, as `vpn_start` wrote it. */
  conf: string | null;
  /** Every `vpn_ping_host` with its host and the time it took. */
  probes: { host: string; ms: number }[];
  /** The next `vpn_start` waits until `releaseStart`. */
  holdStart(): void;
  releaseStart(): void;
  /** `vpn_stop` fails with this text until it is set back to null. */
  failStop(text: string | null): void;
}

declare global {
  interface Window {
    __FAKE_TUNNEL__?: FakeTunnelControl;
  }
}

export function installFakeTunnel(options: FakeTunnelOptions): void {
  const inner = window.__DESKTOP_BRIDGE__;
  if (!inner) throw new Error('install the fake bridge first');
  const installHint =
    "WireGuard isn't installed. Install it with your distribution's package manager, for example `sudo apt install wireguard-tools`.";
  const hostPattern = /^[A-Za-z0-9.:-]+$/;
  let held: Promise<void> | null = null;
  let release: () => void = () => undefined;
  let stopFailure: string | null = null;

  const control: FakeTunnelControl = {
    conf: null,
    probes: [],
    holdStart() {
      held = new Promise((resolve) => (release = resolve));
    },
    releaseStart() {
      release();
      held = null;
    },
    failStop(text) {
      stopFailure = text;
    },
  };

  function ping(host: string): Promise<number | null> {
    if (host === '' || host.length > 253 || host.startsWith('-') || !hostPattern.test(host)) {
      return Promise.reject('Invalid host');
    }
    const started = performance.now();
    const ms = Object.hasOwn(options.pings, host) ? options.pings[host] : null;
    return new Promise((resolve) =>
      setTimeout(() => {
        control.probes.push({ host, ms: performance.now() - started });
        resolve(typeof ms === 'number' ? Math.max(1, Math.round(ms)) : null);
      }, ms ?? 20),
    );
  }

  async function start(args: Record<string, unknown>): Promise<null> {
    const config = typeof args.config === 'string' ? args.config : '';
    if (config.trim() === '') throw 'Empty WireGuard config';
    if (held) await held;
    control.conf = config;
    return null;
  }

  async function stop(): Promise<null> {
    if (stopFailure !== null) throw stopFailure;
    control.conf = null;
    return null;
  }

  type Args = Record<string, unknown>;
  const commands: Record<string, (args: Args) => unknown> = {
    vpn_check_available: () => ({ available: options.available ?? true, install_hint: options.available === false ? installHint : '', platform: 'linux' }),
    vpn_ping_host: (args) => ping(String(args.host ?? '')),
    vpn_start: start,
    vpn_stop: stop,
    vpn_status: () => ({ status: control.conf === null ? 'idle' : 'connected', tunnel_name: 'vornel-vpn' }),
    vpn_cancel_connect: () => null,
    vpn_check_stale: () => false,
    vpn_can_reconnect_silently: () => true,
    vpn_cleanup_stale: () => {
      control.conf = null;
      return null;
    },
    vpn_split_enable: () => Promise.reject('Split-tunnel routing is not yet supported on this platform'),
    vpn_split_launch: () => Promise.reject('Per-app routing is not yet available on this platform'),
    vpn_split_disable: () => null,
    vpn_split_status: () => ({ routing_active: false, tunneled_process_count: 0 }),
    vpn_split_list_apps: () => [],
    vpn_split_resolve_icon: () => '',
    vpn_split_engine_start: () => null,
    vpn_split_engine_update_config: () => null,
    vpn_split_engine_stop: () => null,
    vpn_split_engine_engage: () => null,
    vpn_split_engine_recover: () => false,
  };

  window.__DESKTOP_BRIDGE__ = Object.freeze({
    invoke(cmd: string, args?: object) {
      const command = Object.hasOwn(commands, cmd) ? commands[cmd] : undefined;
      if (!command) return inner.invoke(cmd, args);
      try {
        return Promise.resolve(command((args ?? {}) as Args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    registerCallback: (fn: (data: unknown) => void) => inner.registerCallback(fn),
    unregisterCallback: (id: number) => inner.unregisterCallback(id),
  });
  window.__FAKE_TUNNEL__ = control;
}
