import { describeError } from './result';
// Web side of the native command bridge. The shell injects `window.__DESKTOP_BRIDGE__` into the
// top frame only; everything here works (by rejecting) in a plain browser too.

export interface DesktopBridge {
  invoke(cmd: string, args?: object): Promise<unknown>;
  registerCallback(fn: (data: unknown) => void): number;
  unregisterCallback(id: number): void;
}

export interface BridgeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

declare global {
  interface Window {
    __DESKTOP_BRIDGE__?: DesktopBridge;
  }
}

const UNAVAILABLE = 'Desktop bridge unavailable';
const EVENT_NAME = /^[A-Za-z0-9\-/:_]+$/;

// Read once: the shell defines the bridge before any page script runs, and never later.
const bridge: DesktopBridge | undefined =
  typeof window === 'undefined' ? undefined : (window.__DESKTOP_BRIDGE__ ?? undefined);

export const isDesktopShell: boolean = bridge !== undefined;

function requireBridge(): DesktopBridge {
  if (!bridge) throw UNAVAILABLE;
  return bridge;
}

function checkEventName(event: string): void {
  if (!EVENT_NAME.test(event)) {
    throw `Invalid event name "${event}": use only letters, digits, "-", "/", ":" and "_"`;
  }
}

/** Runs a shell command; rejects with the error text, always a plain string. */
export async function invoke<T>(cmd: string, args?: object): Promise<T> {
  const shell = requireBridge();
  try {
    return (await shell.invoke(cmd, args)) as T;
  } catch (reason) {
    throw describeError(reason);
  }
}

/** Subscribes to a shell event; the returned function unsubscribes and may be called again safely. */
export async function listen<T>(
  event: string,
  handler: (e: BridgeEvent<T>) => void,
): Promise<UnlistenFn> {
  checkEventName(event);
  const shell = requireBridge();
  const handlerId = shell.registerCallback((data) => handler(data as BridgeEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, handler: handlerId });
  } catch (reason) {
    shell.unregisterCallback(handlerId);
    throw reason;
  }

  let listening = true;
  return async () => {
    if (!listening) return;
    listening = false;
    try {
      await invoke<null>('plugin:event|unlisten', { event, eventId });
    } finally {
      shell.unregisterCallback(handlerId);
    }
  };
}

/** Sends an event to every listening page of both windows. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  checkEventName(event);
  await invoke<null>('plugin:event|emit', payload === undefined ? { event } : { event, payload });
}
