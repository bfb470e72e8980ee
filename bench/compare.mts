// The shell against the bare GTK + WebKitGTK window (build/shell/bench/bare_webview) and Chromium's
// --app window, all three on the same web/dist, signed out, in alternating rounds: spawn to the
// sign-in form drawn (the window's pixels, as bench/boot.mts reads them), then, after an idle
// pause, the whole process tree's PSS and anonymous memory (smaps_rollup of every descendant).
// The bare window and Chromium load web/dist from a static server in a process of its own (not
// counted); the shell serves it from its own memory, which its figures include.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- testserver/node_modules/.bin/tsx bench/compare.mts
//   BENCH_SMOKE=1 … bench/compare.mts   (one round, one second idle)
//   ROUNDS=14 IDLE_SECONDS=5 … bench/compare.mts
//
// Needs scripts/build (web/dist, the shell and bench/bare_webview), a display and Debian's chromium.
import { spawn, type ChildProcess } from 'node:child_process';
import { once as onEvent } from 'node:events';
import { createInterface } from 'node:readline';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { median, top } from './lib.mts';
import { calibrate, findWindow, type Marks, sleep, splashOnlyDir, watchWindow, windowSize } from './screen.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = Number(process.env.ROUNDS ?? (smoke ? 1 : 7));
const IDLE_SECONDS = Number(process.env.IDLE_SECONDS ?? (smoke ? 1 : 5));
const dist = join(top, 'web/dist');

type Kind = 'shell' | 'bare window' | 'Chromium --app';
const KINDS: Kind[] = ['shell', 'bare window', 'Chromium --app'];

interface Reading {
  formMs: number;
  pssKiB: number;
  anonKiB: number;
  processes: number;
}

/** The process and every descendant, through each thread's children list. */
function tree(pid: number): number[] {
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

function memory(pid: number): { pssKiB: number; anonKiB: number; processes: number } {
  let pssKiB = 0;
  let anonKiB = 0;
  const pids = tree(pid);
  for (const p of pids) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      pssKiB += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      anonKiB += Number(/^Anonymous:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // The process ended while it was read.
    }
  }
  return { pssKiB, anonKiB, processes: pids.length };
}

/** Ends the whole tree: a polite signal first, then whatever is left. */
async function stop(child: ChildProcess): Promise<void> {
  const pids = tree(child.pid!);
  child.kill('SIGTERM');
  for (let i = 0; i < 40 && pids.some(alive); i++) await sleep(50);
  for (const pid of pids.filter(alive)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // It ended meanwhile.
    }
  }
}

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function launch(kind: Kind, home: string, appUrl: string): ChildProcess {
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
  };
  if (kind === 'shell') return spawn(join(top, 'build/shell/src/vornel'), [], { env, stdio: 'ignore' });
  if (kind === 'bare window') return spawn(join(top, 'build/shell/bench/bare_webview'), [`${appUrl}/`], { env, stdio: 'ignore' });
  const args = [
    `--app=${appUrl}/`,
    `--user-data-dir=${join(home, 'chromium')}`,
    '--window-size=1200,800',
    '--no-first-run',
    '--no-default-browser-check',
    '--password-store=basic',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // No infobar about the flags below, which would move the page.
    '--test-type',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
  ];
  return spawn(chromiumLaunchOptions().executablePath!, args, { env, stdio: 'ignore' });
}

/** A static server of `folder` in its own process (bench/serve.mts). */
async function serve(folder: string): Promise<{ url: string; close(): Promise<void> }> {
  const child = spawn(join(top, 'testserver/node_modules/.bin/tsx'), [join(top, 'bench/serve.mts'), folder], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const [url] = (await onEvent(createInterface({ input: child.stdout! }), 'line')) as [string];
  return { url, close: () => stop(child) };
}

const app = await serve(dist);
const splashDir = splashOnlyDir(dist);
const splash = await serve(splashDir);
const browser = await chromium.launch(chromiumLaunchOptions());
const calibrations = new Map<string, Marks>();
const readings = new Map<Kind, Reading[]>(KINDS.map((kind) => [kind, []]));
const failed = new Map<Kind, number>(KINDS.map((kind) => [kind, 0]));
const windowManager = spawn('openbox', [], { stdio: 'ignore' });
await sleep(500);

// Each program keeps one home (configuration, data, caches, Chromium's profile) for the whole run,
// warmed by round 0: every kept launch is an everyday start, not a first one (a fresh cache makes
// the web engine's media plugin registry be rebuilt, which costs WebKitGTK more than a second).
const homes = new Map<Kind, string>(
  KINDS.map((kind) => {
    const home = mkdtempSync(join(tmpdir(), 'vornel-compare-'));
    for (const d of ['config', 'data', 'cache', 'runtime']) mkdirSync(join(home, d));
    chmodSync(join(home, 'runtime'), 0o700);
    return [kind, home];
  }),
);

async function once(kind: Kind): Promise<Reading | null> {
  const home = homes.get(kind)!;
  const start = performance.now();
  const child = launch(kind, home, app.url);
  try {
    const id = findWindow('Vornel', start, 20_000);
    if (!id) return null;
    const { width, height } = windowSize(id);
    // The shell draws its own title bar above the page; the others do not.
    const key = `${kind === 'shell' ? 'shell' : 'page'} ${width}x${height}`;
    if (!calibrations.has(key)) {
      calibrations.set(key, await calibrate(browser, `${splash.url}/`, `${app.url}/`, width, height, { shell: kind === 'shell' }));
    }
    const seen = watchWindow(id, calibrations.get(key)!, start, 20_000);
    if (!seen) return null;
    await sleep(IDLE_SECONDS * 1000);
    return { formMs: seen.form, ...memory(child.pid!) };
  } finally {
    await stop(child);
  }
}

try {
  // Round 0 calibrates each window size and warms the homes and the disk cache; it is not kept.
  for (let round = 0; round <= ROUNDS; round++) {
    // Each round starts with another of the three, so none always runs first.
    for (let i = 0; i < KINDS.length; i++) {
      const kind = KINDS[(round + i) % KINDS.length]!;
      const reading = await once(kind);
      if (round === 0) continue;
      if (reading) readings.get(kind)!.push(reading);
      else failed.set(kind, failed.get(kind)! + 1);
    }
  }
} finally {
  windowManager.kill();
  await browser.close();
  await app.close();
  await splash.close();
  rmSync(splashDir, { recursive: true, force: true });
  for (const home of homes.values()) rmSync(home, { recursive: true, force: true });
}

const figure = (kind: Kind, key: keyof Reading) => {
  const values = readings.get(kind)!.map((r) => r[key]);
  return values.length > 0 ? median(values) : Number.NaN;
};
const mib = (kib: number) => `${(kib / 1024).toFixed(0)} MiB`;
const pad = (text: string, width: number) => text.padEnd(width);
console.log(`signed out, same web/dist, ${ROUNDS} alternating rounds (medians), ${IDLE_SECONDS} s idle before the memory reading`);
console.log(`${pad('', 18)}${pad('tree PSS', 12)}${pad('anonymous', 12)}${pad('processes', 11)}start to sign-in form`);
for (const kind of KINDS) {
  const lost = failed.get(kind)! > 0 ? ` (${failed.get(kind)} launches never drew the form)` : '';
  console.log(
    `${pad(kind, 18)}${pad(mib(figure(kind, 'pssKiB')), 12)}${pad(mib(figure(kind, 'anonKiB')), 12)}${pad(String(figure(kind, 'processes')), 11)}${figure(kind, 'formMs').toFixed(0)} ms${lost}`,
  );
}
for (const peer of ['Chromium --app', 'bare window'] as const) {
  const ratio = (key: keyof Reading) => (figure('shell', key) / figure(peer, key)).toFixed(2);
  console.log(`${pad(`shell / ${peer === 'bare window' ? 'bare' : 'Chromium'}`, 18)}${pad(ratio('pssKiB'), 12)}${pad(ratio('anonKiB'), 12)}${pad('', 11)}${ratio('formMs')}`);
}
