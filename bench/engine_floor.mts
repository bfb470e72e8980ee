// The least time each engine takes from launch to a page drawn: the bare GTK + WebKitGTK window
// (build/shell/bench/bare_webview), the same with GTK's OpenGL left out (GDK_GL=disable, as the
// shell does without a GPU), and Chromium's --app window, each showing the same static page (a
// dark ground and one word, no script, no request), in alternating rounds. No program on either
// engine shows its window's page sooner, so this bounds what compare.mts's start-up ratios can
// reach.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- testserver/node_modules/.bin/tsx bench/engine_floor.mts
//   ROUNDS=n … (7 by default; round 0 warms each program's home and is not kept)
//
// Needs scripts/build (bench/bare_webview), a display, xwininfo, ImageMagick's import, openbox and
// Debian's chromium.
import { spawn, type ChildProcess } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { homeEnv, makeHome, median, stopTree, top } from './lib.mts';
import { chromiumAppArgs, findWindow, sleep, windowPixels, windowSize } from './screen.mts';

const ROUNDS = Number(process.env.ROUNDS ?? 7);
// bare_webview's own page when it is given no address.
const GROUND = '1A1A1C';
const PAGE = `data:text/html,<title>Vornel</title><body style="margin:0;background:%23${GROUND.toLowerCase()};color:%23f2f3f5">Loading</body>`;

type Kind = 'bare window' | 'bare window, no GTK OpenGL' | 'Chromium --app';
const KINDS: Kind[] = ['bare window', 'bare window, no GTK OpenGL', 'Chromium --app'];

function launch(kind: Kind, home: string): ChildProcess {
  const env = {
    ...process.env,
    ...(kind === 'bare window, no GTK OpenGL' ? { GDK_GL: 'disable' } : {}),
    ...homeEnv(home),
  };
  const options = { env, stdio: 'ignore' as const };
  if (kind !== 'Chromium --app') return spawn(join(top, 'build/shell/bench/bare_webview'), [], options);
  return spawn(chromiumLaunchOptions().executablePath!, chromiumAppArgs(PAGE, join(home, 'chromium')), options);
}

/** ms from spawn to the first read of the window that shows the page's ground at its centre. */
async function once(kind: Kind, home: string): Promise<number | null> {
  const start = performance.now();
  const child = launch(kind, home);
  try {
    const id = findWindow('Vornel', start, 20_000);
    if (!id) return null;
    const { width, height } = windowSize(id);
    const centre = { x: Math.floor(width / 2), y: Math.floor(height / 2) };
    while (performance.now() - start < 20_000) {
      if (windowPixels(id, width, [centre])[0] === GROUND) return performance.now() - start;
    }
    return null;
  } finally {
    await stopTree(child);
  }
}

const homes = new Map<Kind, string>(KINDS.map((kind) => [kind, makeHome('vornel-floor-')]));
const windowManager = spawn('openbox', [], { stdio: 'ignore' });
await sleep(500);
const readings = new Map<Kind, number[]>(KINDS.map((kind) => [kind, []]));
try {
  for (let round = 0; round <= ROUNDS; round++) {
    for (let i = 0; i < KINDS.length; i++) {
      const kind = KINDS[(round + i) % KINDS.length]!;
      const ms = await once(kind, homes.get(kind)!);
      if (ms === null) throw new Error(`${kind} never drew the page`);
      if (round > 0) readings.get(kind)!.push(ms);
    }
  }
} finally {
  windowManager.kill();
  for (const home of homes.values()) rmSync(home, { recursive: true, force: true });
}

const chromium = median(readings.get('Chromium --app')!);
console.log(`a static page, ${ROUNDS} alternating rounds (medians): launch to the page drawn, and against Chromium`);
for (const kind of KINDS) {
  const ms = median(readings.get(kind)!);
  console.log(`${kind.padEnd(28)}${String(Math.round(ms)).padStart(6)} ms  ${(ms / chromium).toFixed(2)}`);
}
