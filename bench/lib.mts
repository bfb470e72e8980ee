// What the browser benchmarks share.
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const top = resolve(import.meta.dirname, '..');

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/** A fresh folder to stand for a program's home: configuration, data, caches and a private runtime folder. */
export function makeHome(prefix: string): string {
  const home = mkdtempSync(join(tmpdir(), prefix));
  for (const d of ['config', 'data', 'cache', 'runtime']) mkdirSync(join(home, d));
  chmodSync(join(home, 'runtime'), 0o700);
  return home;
}

/** The environment that points a program at `home` (see makeHome). */
export function homeEnv(home: string): Record<string, string> {
  return {
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
  };
}

/** Builds the web client's test pages; ends the run when that fails. */
export function buildTestPages(): void {
  const build = spawnSync('npm', ['--prefix', resolve(top, 'web'), 'run', '--silent', 'build:probe'], {
    stdio: 'inherit',
  });
  if (build.status !== 0) process.exit(build.status ?? 1);
}

/**
 * `rounds` runs of `measure` with the event schemas and as many without, taking turns at going
 * first, after one round of each that warms the code up.
 */
export async function withAndWithout<T>(
  rounds: number,
  measure: (checked: boolean) => Promise<T>,
): Promise<{ checked: T[]; unchecked: T[] }> {
  const checked: T[] = [];
  const unchecked: T[] = [];
  for (let r = 0; r <= rounds; r++) {
    for (const withSchemas of r % 2 === 0 ? [true, false] : [false, true]) {
      const figures = await measure(withSchemas);
      if (r > 0) (withSchemas ? checked : unchecked).push(figures);
    }
  }
  return { checked, unchecked };
}
