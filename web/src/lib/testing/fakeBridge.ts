// A stand-in for the shell's bridge, for Vitest and for Playwright's `page.addInitScript(fn, arg)`.
// Playwright ships the function as source text, so it must use nothing outside its own body.
import type { DesktopBridge } from '../bridge';

export type FakeReply = { value: unknown } | { error: string };

export interface FakeBridgeOptions {
  /** Canned answers by command name; they take precedence over the built-in event commands. */
  replies?: Record<string, FakeReply>;
  /** The window this page plays, for `plugin:event|emit_to`. */
  window?: 'main' | 'overlay';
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
}

declare global {
  interface Window {
    __FAKE_BRIDGE__?: FakeBridgeControl;
  }
}

export function installFakeBridge(options: FakeBridgeOptions = {}): void {
  const replies = options.replies ?? {};
  const self = options.window ?? 'main';
  const calls: FakeCall[] = [];
  const callbacks = new Map<number, (data: unknown) => void>();
  const listeners = new Map<string, Set<number>>();
  let nextCallbackId = 1;

  function emitEvent(event: string, payload?: unknown): void {
    for (const id of listeners.get(event) ?? []) callbacks.get(id)?.({ event, id, payload });
  }

  type Args = Record<string, unknown>;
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
      const builtIn = Object.hasOwn(eventCommands, cmd) ? eventCommands[cmd] : undefined;
      if (builtIn) return Promise.resolve(builtIn((args ?? {}) as Args));
      return Promise.reject(`Command ${cmd} not found`);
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
  window.__FAKE_BRIDGE__ = { calls, emitEvent, callbackIds: () => [...callbacks.keys()] };
}
