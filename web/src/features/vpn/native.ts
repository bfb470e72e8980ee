// The desktop-only command call of the VPN and split-tunnel stores.
import { invoke, isDesktopShell } from '../../lib/bridge';

const DESKTOP_ONLY = 'Available only in the desktop app';

/** Runs a shell command; outside the shell it fails at once. Failures are the command's text. */
export function invokeNative<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  if (!isDesktopShell) return Promise.reject(new Error(DESKTOP_ONLY));
  return invoke<T>(command, args);
}
