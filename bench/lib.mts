// What the browser benchmarks share.
import { type ChildProcess, spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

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

/** `pid` and every process under it, parents before their children. */
export function processTree(pid: number): number[] {
  const all = [pid];
  for (let i = 0; i < all.length; i++) {
    try {
      for (const task of readdirSync(`/proc/${all[i]}/task`)) {
        const listed = readFileSync(`/proc/${all[i]}/task/${task}/children`, 'utf8').trim();
        for (const child of listed ? listed.split(/\s+/).map(Number) : []) if (!all.includes(child)) all.push(child);
      }
    } catch {
      // The process ended while it was read.
    }
  }
  return all;
}

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/**
 * Ends a program's whole tree: a polite signal first, then whatever is left, and waits until every
 * process is gone, so the next launch starts alone.
 */
export async function stopTree(child: ChildProcess): Promise<void> {
  const pids = processTree(child.pid!);
  child.kill('SIGTERM');
  for (let i = 0; i < 40 && pids.some(alive); i++) await sleep(50);
  for (const pid of pids.filter(alive)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // It ended meanwhile.
    }
  }
  while (pids.some(alive)) await sleep(20);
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
