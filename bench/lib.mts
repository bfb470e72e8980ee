// What the browser benchmarks share.
import { spawnSync } from 'node:child_process';
import { resolve } from 'node:path';

export const top = resolve(import.meta.dirname, '..');

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/** Builds the web client's test pages; ends the run when that fails. */
export function buildTestPages(): void {
  const build = spawnSync('npm', ['--prefix', resolve(top, 'web'), 'run', '--silent', 'build:probe'], {
    stdio: 'inherit',
  });
  if (build.status !== 0) process.exit(build.status ?? 1);
}
