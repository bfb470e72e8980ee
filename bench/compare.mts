// The shell against the bare GTK + WebKitGTK window (build/shell/bench/bare_webview) and Chromium's
// --app window, all three on the same web/dist and the same local platform server (seeded with the
// run command's community), in alternating rounds, twice: signed out, and signed in as the seeded
// owner. Signed out: spawn to the sign-in form drawn (the window's pixels, as bench/boot.mts reads
// them); signed in: spawn, opened at the seeded server's first channel (the shell through its
// deep link, the others at the channel's address), to that channel's messages drawn with the restored
// sign-in (the window's pixels where Chromium draws the last message groups' avatars at the window's
// size). Then, after an idle pause,
// the whole process tree's memory: PSS (smaps_rollup of every descendant), its anonymous share, and
// private anonymous memory (anonymous pages no other process maps, from each process's smaps).
// The bare window and Chromium load web/dist from a static server in a process of its own (not
// counted); the shell serves it from its own memory, which its figures include.
//
//   unshare --net -- bash -c 'ip link set lo up && xvfb-run -a -s "-screen 0 1600x1000x24" \
//     dbus-run-session -- testserver/node_modules/.bin/tsx bench/compare.mts'
//   BENCH_SMOKE=1 … bench/compare.mts   (one round, one second idle; signed in, always at least six)
//   ROUNDS=14 IDLE_SECONDS=5 … bench/compare.mts
//   SHELL_BINARY=<another build's vornel> … bench/compare.mts
//   BEFORE_SHELL=<another build's vornel> … bench/compare.mts   (that build too, as "shell before",
//     in the same rounds: a change's before and after from one run)
//
// Needs scripts/build (web/dist, the shell and bench/bare_webview), a display, xdotool and Debian's
// chromium; port 8787 (the built client's platform address) free, hence the private network.
import { spawn, type ChildProcess } from 'node:child_process';
import { once as onEvent } from 'node:events';
import { get } from 'node:http';
import { createInterface } from 'node:readline';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { type Browser, chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { seeANetwork } from '../e2e/shell/lib.mjs';
import { homeEnv, makeHome, median, processTree, stopTree, top } from './lib.mts';
import {
  calibrate,
  calibrateChannel,
  type ChannelMarks,
  chromiumAppArgs,
  findWindow,
  type Marks,
  sleep,
  splashOnlyDir,
  watchChannel,
  watchWindow,
  windowSize,
  x,
} from './screen.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = Number(process.env.ROUNDS ?? (smoke ? 1 : 7));
const IDLE_SECONDS = Number(process.env.IDLE_SECONDS ?? (smoke ? 1 : 5));
// Signed in, each launch renews the stored session, and a program ended before it has written the
// renewed one starts the next launch signed out: Chromium writes local storage up to 5 s late.
const SIGNED_IN_IDLE_SECONDS = Math.max(IDLE_SECONDS, 6);
const SHELL = process.env.SHELL_BINARY ?? join(top, 'build/shell/src/vornel');
const BEFORE_SHELL = process.env.BEFORE_SHELL;
const dist = join(top, 'web/dist');
// The built web client's platform address.
const PLATFORM_PORT = 8787;
const platformUrl = `http://127.0.0.1:${PLATFORM_PORT}`;

type Kind = 'shell' | 'shell before' | 'bare window' | 'Chromium --app';
const KINDS: Kind[] = ['shell', ...(BEFORE_SHELL ? (['shell before'] as const) : []), 'bare window', 'Chromium --app'];
const isShell = (kind: Kind) => kind === 'shell' || kind === 'shell before';
type Phase = 'signed out' | 'signed in';
const PHASES: Phase[] = ['signed out', 'signed in'];

interface Memory {
  pssKiB: number;
  anonPssKiB: number;
  privateAnonKiB: number;
  processes: number;
}
interface Reading extends Memory {
  // Spawn to the sign-in form drawn (signed out) or to the first channel's messages drawn (signed in).
  readyMs: number;
}

/** The process and every descendant, through each thread's children list. */
const field = (text: string, name: string) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);

/**
 * Anonymous pages that only this process maps. An anonymous page shared with another process (a
 * forked parent's, shared memory) counts as shared in its mapping, so a mapping's private
 * anonymous memory is its anonymous memory less what of the mapping is shared, never below zero.
 */
function privateAnonymousKiB(smaps: string): number {
  let total = 0;
  for (const mapping of smaps.split(/^(?=[0-9a-f]+-[0-9a-f]+ )/m)) {
    const anonymous = field(mapping, 'Anonymous');
    if (anonymous === 0) continue;
    const privately = field(mapping, 'Private_Clean') + field(mapping, 'Private_Dirty');
    total += Math.min(anonymous, privately);
  }
  return total;
}

function memory(pid: number): Memory {
  const sum: Memory = { pssKiB: 0, anonPssKiB: 0, privateAnonKiB: 0, processes: 0 };
  const pids = processTree(pid);
  for (const p of pids) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const smaps = readFileSync(`/proc/${p}/smaps`, 'utf8');
      sum.pssKiB += field(rollup, 'Pss');
      sum.anonPssKiB += field(rollup, 'Pss_Anon');
      sum.privateAnonKiB += privateAnonymousKiB(smaps);
    } catch {
      // The process ended while it was read.
    }
  }
  sum.processes = pids.length;
  return sum;
}

/** `route`: the page to open at, the app's start page without one. */
function launch(kind: Kind, home: string, appUrl: string, route?: string): ChildProcess {
  const env = { ...process.env, ...homeEnv(home) };
  if (isShell(kind)) {
    const [, server, channel] = /^\/servers\/([^/]+)\/channels\/([^/]+)$/.exec(route ?? '') ?? [];
    const link = server ? [`vornel://channels/${server}/${channel}`] : [];
    return spawn(kind === 'shell' ? SHELL : BEFORE_SHELL!, link, { env, stdio: 'ignore' });
  }
  const address = `${appUrl}${route ?? '/'}`;
  if (kind === 'bare window') return spawn(join(top, 'build/shell/bench/bare_webview'), [address], { env, stdio: 'ignore' });
  return spawn(chromiumLaunchOptions().executablePath!, chromiumAppArgs(address, join(home, 'chromium')), { env, stdio: 'ignore' });
}

/** A static server of `folder` in its own process (bench/serve.mts). */
async function serve(folder: string): Promise<{ url: string; close(): Promise<void> }> {
  const child = spawn(join(top, 'testserver/node_modules/.bin/tsx'), [join(top, 'bench/serve.mts'), folder], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const [url] = (await onEvent(createInterface({ input: child.stdout! }), 'line')) as [string];
  return { url, close: () => stopTree(child) };
}

function portAnswers(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => (socket.destroy(), resolve(true)));
    socket.once('error', () => resolve(false));
  });
}

/**
 * The run command's platform server on a fresh data folder, so it seeds the community; answers
 * the seeded owner's sign-in.
 */
async function startPlatform(dataDir: string): Promise<{ email: string; password: string; close(): Promise<void> }> {
  if (await portAnswers(PLATFORM_PORT)) {
    throw new Error(`Port ${PLATFORM_PORT} is already in use: run in a private network namespace (see the head of this file).`);
  }
  const child = spawn('node', ['--import', 'tsx', 'src/main.ts', '--port', String(PLATFORM_PORT), '--data', dataDir], {
    cwd: join(top, 'testserver'),
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  // Its output is read to the end: a closed pipe would end the server at its next line.
  const lines = createInterface({ input: child.stdout! });
  const seeded = await new Promise<RegExpExecArray>((resolve, reject) => {
    lines.on('line', (line) => {
      const signIn = /Sign in as (\S+) with the password (\S+)/.exec(line);
      if (signIn) resolve(signIn);
    });
    lines.once('close', () => reject(new Error('the platform server ended before it seeded its community')));
  });
  return { email: seeded[1]!, password: seeded[2]!, close: () => stopTree(child) };
}

// One connection per call: a kept-alive one may be closed by the server as the next call starts.
function control(path: string): Promise<unknown> {
  return new Promise((resolve, reject) => {
    get(`${platformUrl}/__control/${path}`, { agent: false }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk: string) => (body += chunk));
      response.on('end', () => resolve(JSON.parse(body)));
    }).on('error', reject);
  });
}

/** A gateway connection that has signed in, within `limitMs` after `start`. */
async function waitForSession(start: number, limitMs: number): Promise<number | null> {
  while (performance.now() - start < limitMs) {
    const { connections } = (await control('gateway/connections')) as { connections: { kind: string; userId: string | null }[] };
    if (connections.some((c) => c.kind === 'gateway' && c.userId !== null)) return performance.now() - start;
    await sleep(50);
  }
  return null;
}

async function waitForNoSession(limitMs: number): Promise<void> {
  const start = performance.now();
  while (performance.now() - start < limitMs) {
    const { connections } = (await control('gateway/connections')) as { connections: unknown[] };
    if (connections.length === 0) return;
    await sleep(50);
  }
}

/** Types the sign-in into the window's form: the password field, then the email field before it. */
function typeSignIn(id: string, marks: Marks, account: { email: string; password: string }): void {
  const password = marks.form[0]!;
  x('xdotool', ['windowactivate', '--sync', id]);
  x('xdotool', ['mousemove', '--window', id, String(password.x), String(password.y), 'click', '1']);
  x('xdotool', ['key', 'ctrl+a']);
  x('xdotool', ['type', '--delay', '20', account.password]);
  x('xdotool', ['key', 'shift+Tab', 'ctrl+a']);
  x('xdotool', ['type', '--delay', '20', account.email]);
  x('xdotool', ['key', 'Return']);
}

/** Signs in through the form, typing again when keys went astray; ms after `start` to the session. */
async function signIn(id: string, marks: Marks, start: number): Promise<number | null> {
  for (let attempt = 0; attempt < 3; attempt++) {
    typeSignIn(id, marks, platform);
    const session = await waitForSession(performance.now(), 10_000);
    if (session !== null) return performance.now() - start;
  }
  return null;
}

// Both web engines count themselves offline in a namespace with loopback alone and would show
// "No internet connection" instead of the signed-in client.
const closeNetwork = seeANetwork();
const platformData = mkdtempSync(join(tmpdir(), 'vornel-compare-platform-'));
const platform = await startPlatform(platformData);
const app = await serve(dist);
const splashDir = splashOnlyDir(dist);
const splash = await serve(splashDir);
// The calibrating Chromium runs only while a window size is calibrated: alive, it would share its
// pages with Chromium --app, whose tree PSS would then read about 75 MiB low.
let browser: Browser | null = null;
const calibrations = new Map<string, Marks>();
const channelCalibrations = new Map<string, ChannelMarks>();
// Each program's, from its window in round 0: it keeps that size from launch to launch.
const channels = new Map<Kind, ChannelMarks>();
const key = (phase: Phase, kind: Kind) => `${phase}/${kind}`;
const readings = new Map<string, Reading[]>();
const failed = new Map<string, number>();
const windowManager = spawn('openbox', [], { stdio: 'ignore' });
await sleep(500);

// Each program keeps one home (configuration, data, caches, Chromium's profile) per phase for the
// whole run, warmed by round 0: every kept launch is an everyday start, not a first one (a fresh
// cache makes the web engine's media plugin registry be rebuilt, which costs WebKitGTK more than
// a second). Signed in, round 0 also signs in through the form; later launches restore it.
const homes = new Map<string, string>();
for (const phase of PHASES) {
  for (const kind of KINDS) {
    homes.set(key(phase, kind), makeHome('vornel-compare-'));
  }
}

// The shell draws its own title bar above the page; the others do not.
const layoutOf = (kind: Kind) => (isShell(kind) ? 'shell' : 'page');

async function marksFor(id: string, kind: Kind): Promise<Marks> {
  const { width, height } = windowSize(id);
  const key = `${layoutOf(kind)} ${width}x${height}`;
  if (!calibrations.has(key)) {
    browser ??= await chromium.launch(chromiumLaunchOptions());
    calibrations.set(key, await calibrate(browser, `${splash.url}/`, `${app.url}/`, width, height, { shell: isShell(kind) }));
  }
  return calibrations.get(key)!;
}

async function channelMarksFor(id: string, kind: Kind): Promise<ChannelMarks> {
  const { width, height } = windowSize(id);
  const key = `${layoutOf(kind)} ${width}x${height}`;
  if (!channelCalibrations.has(key)) {
    const shell = isShell(kind);
    browser ??= await chromium.launch(chromiumLaunchOptions());
    channelCalibrations.set(key, await calibrateChannel(browser, app.url, platformUrl, platform, width, height, { shell }));
  }
  return channelCalibrations.get(key)!;
}

async function once(phase: Phase, kind: Kind, first: boolean): Promise<Reading | null> {
  // Signed in, round 0 signs in at the start page; later launches open the channel.
  const channel = phase === 'signed in' && !first ? channels.get(kind)! : undefined;
  const start = performance.now();
  const child = launch(kind, homes.get(key(phase, kind))!, app.url, channel?.route);
  try {
    const id = findWindow('Vornel', start, 20_000);
    if (!id) return null;
    let readyMs: number | null;
    if (channel) {
      readyMs = watchChannel(id, channel, start, 30_000);
    } else {
      const marks = await marksFor(id, kind);
      const seen = watchWindow(id, marks, start, 20_000);
      if (!seen) return null;
      readyMs = seen.form;
      if (phase === 'signed in') {
        readyMs = await signIn(id, marks, start);
        if (readyMs !== null) channels.set(kind, await channelMarksFor(id, kind));
      }
    }
    if (readyMs === null) return null;
    await sleep((phase === 'signed in' ? SIGNED_IN_IDLE_SECONDS : IDLE_SECONDS) * 1000);
    return { readyMs, ...memory(child.pid!) };
  } finally {
    await stopTree(child);
    await waitForNoSession(5_000);
  }
}

try {
  for (const phase of PHASES) {
    // Round 0 calibrates each window size and warms the homes and the disk cache; it is not kept.
    for (let round = 0; round <= ROUNDS; round++) {
      // Each round starts with another of the three, so none always runs first.
      for (let i = 0; i < KINDS.length; i++) {
        const kind = KINDS[(round + i) % KINDS.length]!;
        const reading = await once(phase, kind, round === 0);
        if (round === 0) {
          if (!reading) throw new Error(`${kind} never got ready ${phase} in its first launch`);
          continue;
        }
        if (reading) readings.set(key(phase, kind), [...(readings.get(key(phase, kind)) ?? []), reading]);
        else failed.set(key(phase, kind), (failed.get(key(phase, kind)) ?? 0) + 1);
      }
      if (round === 0) {
        await browser?.close();
        browser = null;
      }
    }
  }
} finally {
  windowManager.kill();
  await browser?.close();
  await app.close();
  await splash.close();
  await platform.close();
  rmSync(splashDir, { recursive: true, force: true });
  rmSync(platformData, { recursive: true, force: true });
  for (const home of homes.values()) rmSync(home, { recursive: true, force: true });
  closeNetwork();
}

const mib = (kib: number) => `${(kib / 1024).toFixed(0)} MiB`;
const pad = (text: string, width: number) => text.padEnd(width);
const columns: [keyof Reading, string, number][] = [
  ['pssKiB', 'tree PSS', 12],
  ['anonPssKiB', 'anon PSS', 12],
  ['privateAnonKiB', 'private anon', 14],
  ['processes', 'processes', 11],
];
console.log(
  `same web/dist and platform server, ${ROUNDS} alternating rounds (medians), ${IDLE_SECONDS} s idle (signed in ${SIGNED_IN_IDLE_SECONDS} s) before the memory reading`,
);
for (const phase of PHASES) {
  const figure = (kind: Kind, k: keyof Reading) => {
    const values = (readings.get(key(phase, kind)) ?? []).map((r) => r[k]);
    return values.length > 0 ? median(values) : Number.NaN;
  };
  const ready = phase === 'signed out' ? 'start to sign-in form' : 'start to channel messages';
  console.log(`\n${phase}`);
  console.log(`${pad('', 18)}${columns.map(([, title, width]) => pad(title, width)).join('')}${ready}`);
  for (const kind of KINDS) {
    const lost = failed.get(key(phase, kind)) ? ` (${failed.get(key(phase, kind))} launches never got ready)` : '';
    const cells = columns.map(([k, , width]) => pad(k === 'processes' ? String(figure(kind, k)) : mib(figure(kind, k)), width));
    console.log(`${pad(kind, 18)}${cells.join('')}${figure(kind, 'readyMs').toFixed(0)} ms${lost}`);
  }
  const peers = [...(BEFORE_SHELL ? (['shell before'] as const) : []), 'Chromium --app', 'bare window'] as const;
  const names: Record<(typeof peers)[number], string> = { 'shell before': 'before', 'Chromium --app': 'Chromium', 'bare window': 'bare' };
  for (const peer of peers) {
    const ratio = (k: keyof Reading) => (figure('shell', k) / figure(peer, k)).toFixed(2);
    const cells = columns.map(([k, , width]) => pad(k === 'processes' ? '' : ratio(k), width));
    console.log(`${pad(`shell / ${names[peer]}`, 18)}${cells.join('')}${ratio('readyMs')}`);
  }
}
