// Boot of the web client: navigation to the first paint of the start page and to the sign-in form
// usable (the email and password fields and the submit button present and enabled), in Chromium and
// in the real shell; and the compressed size of every script the page fetched before the form was
// usable (from the page's own resource timing), and of the largest chunk it did not need.
// Baseline (Chromium): the same document with its splash and no script, in the same run.
// The shell is read from its window's pixels at points found by drawing the same pages in Chromium
// at the window's size: the splash counts once the splash bar's own colours show, the form once the
// password field and the submit button show in the colours Chromium drew them (GTK's empty window and
// the "Loading" fallback match neither).
//
//   testserver/node_modules/.bin/tsx bench/boot.mts                  (full run; needs web/dist)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/boot.mts    (two rounds, for CI)
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- testserver/node_modules/.bin/tsx bench/boot.mts
//     (also measures the shell, build/shell/src/vornel, when a display is there)
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, chmodSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { median, top } from './lib.mts';
import { calibrate, findWindow, formUsable, type Marks, sleep, splashOnlyDir, watchWindow, windowSize, x } from './screen.mts';

const dist = join(top, 'web/dist');
const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = smoke ? 2 : 15;

// --- sizes -----------------------------------------------------------------------------------
const allJs = readdirSync(join(dist, 'assets')).filter((f) => f.endsWith('.js')).map((f) => `assets/${f}`);
const sizes = (file: string) => {
  const bytes = readFileSync(join(dist, file));
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length, brotli: brotliCompressSync(bytes).length };
};
const sum = (files: string[]) =>
  files.map(sizes).reduce((a, b) => ({ raw: a.raw + b.raw, gzip: a.gzip + b.gzip, brotli: a.brotli + b.brotli }), {
    raw: 0,
    gzip: 0,
    brotli: 0,
  });

// --- the shell -------------------------------------------------------------------------------
const shellBinary = join(top, 'build/shell/src/vornel');
const calibrations = new Map<string, Marks>();

// One launch: ms from spawn to the splash bar on screen, and to the sign-in form drawn.
async function shellRun(): Promise<{ paint: number | null; form: number } | null> {
  const home = mkdtempSync(join(tmpdir(), 'vornel-bench-'));
  for (const d of ['config', 'data', 'runtime']) mkdirSync(join(home, d));
  chmodSync(join(home, 'runtime'), 0o700);
  const start = performance.now();
  const child = spawn(shellBinary, [], {
    env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: join(home, 'runtime') },
    stdio: 'ignore',
  });
  try {
    const id = findWindow('Vornel', start, 20_000);
    if (!id) return null;
    const { width, height } = windowSize(id);
    const size = `${width}x${height}`;
    // Calibrating takes a while; the launch that calibrates is not kept.
    if (!calibrations.has(size)) calibrations.set(size, await calibrate(browser, `${bare.url}/`, `${app.url}/`, width, height, { shell: true }));
    return watchWindow(id, calibrations.get(size)!, start, 20_000);
  } finally {
    child.kill('SIGTERM');
    await sleep(300);
    rmSync(home, { recursive: true, force: true });
  }
}

async function measureShell(): Promise<void> {
  if (!process.env.DISPLAY || !x('ls', [shellBinary])) {
    console.log('shell: skipped (no DISPLAY or no build/shell/src/vornel)');
    return;
  }
  const windowManager = spawn('openbox', [], { stdio: 'ignore' });
  await sleep(500);
  const runs: { paint: number | null; form: number }[] = [];
  try {
    // The first launch also calibrates, so it is not kept.
    for (let round = 0; round <= (smoke ? 1 : 5); round += 1) {
      const run = await shellRun();
      if (run && round > 0) runs.push(run);
    }
  } finally {
    windowManager.kill();
  }
  if (runs.length > 0) {
    const splashes = runs.flatMap((r) => (r.paint === null ? [] : [r.paint]));
    const splash = splashes.length > 0 ? `${median(splashes).toFixed(0)} ms` : 'not caught';
    console.log(
      `shell, median of ${runs.length} launches (window pixels, one sample per screenshot): splash painted ${splash} (caught in ${splashes.length}), sign-in form drawn ${median(runs.map((r) => r.form)).toFixed(0)} ms after spawn`,
    );
  } else {
    console.log('shell: no launch drew the sign-in form');
  }
}

// --- Chromium --------------------------------------------------------------------------------
const bareDir = splashOnlyDir(dist);

const app = await startStaticServer(dist);
const bare = await startStaticServer(bareDir);
const browser = await chromium.launch(chromiumLaunchOptions());
const paint = { app: [] as number[], bare: [] as number[] };
const interactive: number[] = [];
const initial = new Set<string>();
try {
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const kind of ['app', 'bare'] as const) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${kind === 'app' ? app.url : bare.url}/`, { waitUntil: 'commit' });
      if (kind === 'app') {
        await page.waitForFunction(formUsable, undefined, { polling: 'raf' });
        const at = await page.evaluate(() => performance.now());
        interactive.push(at);
        const fetched = await page.evaluate(
          (until) =>
            performance
              .getEntriesByType('resource')
              .filter((entry) => entry.startTime <= until)
              .map((entry) => new URL(entry.name).pathname),
          at,
        );
        for (const path of fetched) if (/^\/assets\/.+\.js$/.test(path)) initial.add(path.slice(1));
      }
      await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
      paint[kind].push(await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]!.startTime));
      await context.close();
    }
  }
  const initialFiles = [...initial].sort();
  const initialSize = sum(initialFiles);
  const lazyFiles = allJs.filter((f) => !initial.has(f) && !f.includes('.worker-'));
  const largestLazy = lazyFiles.map((f) => ({ file: f, ...sizes(f) })).sort((a, b) => b.brotli - a.brotli)[0];
  console.log(
    `JavaScript fetched before the sign-in form is usable (${initialFiles.length} files: ${initialFiles.join(', ')}): ${initialSize.raw} B raw, ${initialSize.gzip} B gzip, ${initialSize.brotli} B brotli`,
  );
  if (largestLazy) {
    console.log(
      `largest chunk not fetched ${largestLazy.file}: ${largestLazy.raw} B raw, ${largestLazy.gzip} B gzip, ${largestLazy.brotli} B brotli (of ${lazyFiles.length})`,
    );
  }
  const fcp = median(paint.app);
  const fcpBare = median(paint.bare);
  console.log(
    `Chromium, median of ${ROUNDS}: first paint ${fcp.toFixed(1)} ms (bare splash page ${fcpBare.toFixed(1)} ms, ratio ${(fcp / fcpBare).toFixed(2)}); sign-in form usable ${median(interactive).toFixed(1)} ms`,
  );

  await measureShell();
} finally {
  await browser.close();
  await app.close();
  await bare.close();
  rmSync(bareDir, { recursive: true, force: true });
}

