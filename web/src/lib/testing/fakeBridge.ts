// A stand-in for the shell's bridge, for Vitest and for Playwright's `page.addInitScript(fn, arg)`.
// Playwright ships the function as source text, so it must use nothing outside its own body.
import type { DesktopBridge } from '../bridge';

export type FakeReply = { value: unknown } | { error: string };

export interface FakeBridgeOptions {
  /** Canned answers by command name; they take precedence over the built-in event commands. */
  replies?: Record<string, FakeReply>;
  /** The window this page plays, for `plugin:event|emit_to`. */
  window?: 'main' | 'overlay';
  /** The desktop preferences the shell starts with (all off by default). */
  desktop?: Partial<FakeDesktopSettings>;
}

export interface FakeDesktopSettings {
  closeToTray: boolean;
  startMinimized: boolean;
  autostart: boolean;
}

/** What the window commands did to this page's window. */
export interface FakeWindowState {
  maximized: boolean;
  fullscreen: boolean;
  minimized: boolean;
  visible: boolean;
}

export interface FakeCall {
  cmd: string;
  args: unknown;
}

export interface FakeBridgeControl {
  calls: FakeCall[];
  /** Delivers an event to this page's listeners as the shell would. */
  emitEvent(event: string, payload?: unknown): void;
  /** Ids of callbacks still registered, to check that nothing leaks. */
  callbackIds(): number[];
  windowState: FakeWindowState;
  desktop: FakeDesktopSettings;
  /** Sets the canned answer of a command from now on; undefined takes it away again. */
  reply(cmd: string, answer: FakeReply | undefined): void;
}

declare global {
  interface Window {
    __FAKE_BRIDGE__?: FakeBridgeControl;
  }
}

export function installFakeBridge(options: FakeBridgeOptions = {}): void {
  const replies: Record<string, FakeReply> = { ...options.replies };
  const self = options.window ?? 'main';
  const calls: FakeCall[] = [];
  const callbacks = new Map<number, (data: unknown) => void>();
  const listeners = new Map<string, Set<number>>();
  let nextCallbackId = 1;

  function emitEvent(event: string, payload?: unknown): void {
    for (const id of listeners.get(event) ?? []) callbacks.get(id)?.({ event, id, payload });
  }

  // The window and the preferences change as the shell's commands change them; a change of the
  // window's size is told to the page as the shell tells it.
  const windowState: FakeWindowState = { maximized: false, fullscreen: false, minimized: false, visible: true };
  const desktop: FakeDesktopSettings = { closeToTray: false, startMinimized: false, autostart: false, ...options.desktop };
  const resized = () => emitEvent('window://resize', { width: 1280, height: 800 });

  type Args = Record<string, unknown>;
  const enabled = (args: Args, cmd: string) => {
    if (typeof args.enabled !== 'boolean') throw `invalid args \`enabled\` for command \`${cmd}\``;
    return args.enabled;
  };
  const stateCommands: Record<string, (args: Args) => unknown> = {
    'plugin:window|is_maximized': () => windowState.maximized,
    'plugin:window|is_fullscreen': () => windowState.fullscreen,
    'plugin:window|minimize': () => {
      windowState.minimized = true;
      return null;
    },
    'plugin:window|toggle_maximize': () => {
      windowState.maximized = !windowState.maximized;
      resized();
      return null;
    },
    'plugin:window|internal_toggle_maximize': () => {
      windowState.maximized = !windowState.maximized;
      resized();
      return null;
    },
    'plugin:window|set_fullscreen': (args) => {
      windowState.fullscreen = args.value === true;
      resized();
      return null;
    },
    'plugin:window|close': () => {
      windowState.visible = false;
      return null;
    },
    'plugin:window|start_dragging': () => null,
    handle_close_request: () => {
      windowState.visible = false;
      return null;
    },
    get_close_to_tray: () => desktop.closeToTray,
    get_start_minimized: () => desktop.startMinimized,
    get_autostart_enabled: () => desktop.autostart,
    set_close_to_tray: (args) => {
      desktop.closeToTray = enabled(args, 'set_close_to_tray');
      return null;
    },
    set_start_minimized: (args) => {
      desktop.startMinimized = enabled(args, 'set_start_minimized');
      return null;
    },
    set_autostart_enabled: (args) => {
      desktop.autostart = enabled(args, 'set_autostart_enabled');
      return null;
    },
    // Nothing running and nothing playing, unless a test's replies say otherwise.
    get_running_games: () => [],
    get_spotify_track: () => null,
  };
  const eventCommands: Record<string, (args: Args) => unknown> = {
    'plugin:event|listen': (args) => {
      const event = String(args.event);
      const handler = Number(args.handler);
      listeners.set(event, (listeners.get(event) ?? new Set<number>()).add(handler));
      return handler;
    },
    'plugin:event|unlisten': (args) => {
      listeners.get(String(args.event))?.delete(Number(args.eventId));
      return null;
    },
    'plugin:event|emit': (args) => {
      emitEvent(String(args.event), args.payload);
      return null;
    },
    'plugin:event|emit_to': (args) => {
      if (args.target === self) emitEvent(String(args.event), args.payload);
      return null;
    },
  };

  const bridge: DesktopBridge = {
    invoke(cmd, args) {
      calls.push({ cmd, args });
      // Own keys only, so a command named like an Object method is still unknown.
      const reply = Object.hasOwn(replies, cmd) ? replies[cmd] : undefined;
      if (reply) return 'error' in reply ? Promise.reject(reply.error) : Promise.resolve(reply.value);
      const builtIn = Object.hasOwn(eventCommands, cmd)
        ? eventCommands[cmd]
        : Object.hasOwn(stateCommands, cmd)
          ? stateCommands[cmd]
          : undefined;
      if (!builtIn) return Promise.reject(`Command ${cmd} not found`);
      try {
        return Promise.resolve(builtIn((args ?? {}) as Args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    registerCallback(fn) {
      const id = nextCallbackId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  };

  window.__DESKTOP_BRIDGE__ = Object.freeze(bridge);
  const reply = (cmd: string, answer: FakeReply | undefined) => {
    if (answer) replies[cmd] = answer;
    else delete replies[cmd];
  };
  window.__FAKE_BRIDGE__ = { calls, emitEvent, callbackIds: () => [...callbacks.keys()], windowState, desktop, reply };
}
