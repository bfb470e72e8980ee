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

  function eventCommand(cmd: string, args: Record<string, unknown>): unknown {
    const event = String(args.event);
    switch (cmd) {
      case 'plugin:event|listen': {
        const handler = Number(args.handler);
        listeners.set(event, (listeners.get(event) ?? new Set()).add(handler));
        return handler;
      }
      case 'plugin:event|unlisten':
        listeners.get(event)?.delete(Number(args.eventId));
        return null;
      case 'plugin:event|emit':
        emitEvent(event, args.payload);
        return null;
      default:
        if (args.target === self) emitEvent(event, args.payload);
        return null;
    }
  }

  const eventCommands = [
    'plugin:event|listen',
    'plugin:event|unlisten',
    'plugin:event|emit',
    'plugin:event|emit_to',
  ];

  const bridge: DesktopBridge = {
    invoke(cmd, args) {
      calls.push({ cmd, args });
      const reply = replies[cmd];
      if (reply) return 'error' in reply ? Promise.reject(reply.error) : Promise.resolve(reply.value);
      if (eventCommands.includes(cmd)) {
        return Promise.resolve(eventCommand(cmd, (args ?? {}) as Record<string, unknown>));
      }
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
