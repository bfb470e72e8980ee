// App icons of the split-tunnel dialog, resolved by the shell once per icon key for the life of
// the module; rows with the same key share one request, and a failure is remembered as no icon.
import { invoke } from '../../lib/bridge';
import type { DesktopApp } from './splitTunnel';

const cache = new Map<string, string | null>();
const pending = new Map<string, Promise<string | null>>();

export function iconKey(app: Pick<DesktopApp, 'icon' | 'exec'>): string | null {
  const key = `${app.icon ?? ''}${app.exec ?? ''}`;
  return key === '' ? null : key;
}

/** The cached answer for a key: an image address, null for none, undefined when not asked yet. */
export function cachedIcon(key: string): string | null | undefined {
  return cache.get(key);
}

export function resolveIcon(app: Pick<DesktopApp, 'icon' | 'exec'>): Promise<string | null> {
  const key = iconKey(app);
  if (key === null) return Promise.resolve(null);
  if (cache.has(key)) return Promise.resolve(cache.get(key) ?? null);
  const running = pending.get(key);
  if (running) return running;
  const request = invoke<string>('vpn_split_resolve_icon', { name: app.icon ?? '', fallbackExec: app.exec ?? null })
    .then(
      (answer) => (typeof answer === 'string' && answer !== '' ? answer : null),
      () => null,
    )
    .then((address) => {
      cache.set(key, address);
      pending.delete(key);
      return address;
    });
  pending.set(key, request);
  return request;
}

/** The letter tile of an app without an icon: its first letter and colours from its name. */
export function letterTile(name: string): { letter: string; background: string; color: string } {
  const trimmed = name.trim();
  let hash = 0;
  for (let i = 0; i < name.length; i += 1) hash = (Math.imul(hash, 31) + name.charCodeAt(i)) | 0;
  const hue = Math.abs(hash) % 360;
  return {
    letter: (trimmed === '' ? '?' : trimmed.charAt(0)).toUpperCase(),
    background: `hsl(${hue}, 35%, 16%)`,
    color: `hsl(${hue}, 55%, 68%)`,
  };
}
