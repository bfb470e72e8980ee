// bridge.ts reads the shell's bridge once when it loads, so each test loads a fresh copy of it.
import { vi } from 'vitest';
import type { DesktopBridge } from '../bridge';
import { installFakeBridge, type FakeBridgeControl, type FakeBridgeOptions } from './fakeBridge';

type BridgeModule = typeof import('../bridge');

async function loadBridge(): Promise<BridgeModule> {
  vi.resetModules();
  return import('../bridge');
}

/** Loads bridge.ts inside a fake shell. */
export async function loadWithFakeBridge(
  options?: FakeBridgeOptions,
): Promise<{ bridge: BridgeModule; fake: FakeBridgeControl }> {
  installFakeBridge(options);
  const fake = window.__FAKE_BRIDGE__;
  if (!fake) throw new Error('fake bridge did not install');
  return { bridge: await loadBridge(), fake };
}

/** Loads bridge.ts over a hand-made bridge object, for replies the fake cannot give. */
export async function loadWithBridge(shell: DesktopBridge): Promise<BridgeModule> {
  window.__DESKTOP_BRIDGE__ = shell;
  return loadBridge();
}

/** Loads bridge.ts as a plain browser page would. */
export async function loadWithoutBridge(): Promise<BridgeModule> {
  removeBridge();
  return loadBridge();
}

export function removeBridge(): void {
  delete window.__DESKTOP_BRIDGE__;
  delete window.__FAKE_BRIDGE__;
}
