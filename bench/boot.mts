// Boot of the web client: navigation to the first paint of the start page and to the sign-in form
// usable (the email and password fields and the submit button present and enabled), in Chromium and
// in the real shell; and the compressed size of every script the page fetched before the form was
// usable (from the page's own resource timing), and of the largest chunk it did not need.
// Baseline (Chromium): the same document with its splash and no script, in the same run.
// The shell is read from its window's pixels at points found by drawing the same pages in Chromium
// at the window's size: the splash counts once the splash bar's own colours show, the form once the
// email field and the submit button show in the colours Chromium drew them (GTK's empty window and
// the "Loading" fallback match neither).
//
//   testserver/node_modules/.bin/tsx bench/boot.mts                  (full run; needs web/dist)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/boot.mts    (two rounds, for CI)
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- testserver/node_modules/.bin/tsx bench/boot.mts
//     (also measures the shell, build/shell/src/vornel, when a display is there)
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, chmodSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { median, top } from './lib.mts';

const dist = join(top, 'web/dist');
const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = smoke ? 2 : 15;

// --- sizes -----------------------------------------------------------------------------------
const html = readFileSync(join(dist, 'index.html'), 'utf8');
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

// The sign-in form can be used: its fields and its submit button are there and enabled, and
// neither the splash nor a route's loading fallback shows. Plain text for the page: the runner's
// transform would wrap a named helper in a function the page lacks.
const formUsable = `(() => {
  const usable = (selector) => {
    const element = document.querySelector(selector);
    return !!element && !element.disabled && element.getClientRects().length > 0;
  };
  return location.pathname === '/login' && !document.querySelector('.splash, .loading-screen') &&
    usable('input[type="email"]') && usable('input[type="password"]') && usable('button[type="submit"]');
})()`;

// --- the shell -------------------------------------------------------------------------------
const shellBinary = join(top, 'build/shell/src/vornel');
function x(cmd: string, args: string[]): string {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Point {
  x: number;
  y: number;
}
// Where to look in a window of one size, and what each look must show.
interface Marks {
  splash: Point[];
  splashColours: string[];
  form: Point[];
  formColours: string[];
}

/** The colours (RRGGBB) of a PNG at these points. */
function pixels(png: Buffer, points: Point[]): string[] {
  try {
    const format = points.map((p) => `%[hex:p{${p.x},${p.y}}]`).join(' ');
    const out = execFileSync('convert', ['png:-', '-format', format, 'info:'], { input: png, encoding: 'utf8' });
    return out.trim().split(/\s+/).map((hex) => hex.slice(0, 6).toUpperCase());
  } catch {
    return [];
  }
}

// Within a step or two per channel: compositing over a translucent fill may round differently.
const near = (a: string, b: string) =>
  a.length === 6 && b.length === 6 && [0, 2, 4].every((i) => Math.abs(parseInt(a.slice(i, i + 2), 16) - parseInt(b.slice(i, i + 2), 16)) <= 3);

const hex = (rgb: string) =>
  (rgb.match(/\d+/g) ?? []).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('').toUpperCase();

// No named helpers in the page's functions (see formUsable).
// Draws the splash and the sign-in form in Chromium at the window's size and notes where and in
// which colours the shell's window must show them.
async function calibrate(width: number, height: number): Promise<Marks> {
  const context = await browser.newContext({ viewport: { width, height } });
  try {
    const page = await context.newPage();
    await page.goto(`${bare.url}/`);
    const bar = await page.evaluate(() => {
      const element = document.querySelector('.splash-bar')!;
      const r = element.getBoundingClientRect();
      return {
        left: r.left,
        top: r.top,
        width: r.width,
        height: r.height,
        track: getComputedStyle(element).backgroundColor,
        slider: getComputedStyle(element, '::after').backgroundColor,
      };
    });
    const splash = [0.1, 0.3, 0.5, 0.7, 0.9].map((f) => ({
      x: Math.round(bar.left + bar.width * f),
      y: Math.round(bar.top + bar.height / 2),
    }));
    await page.goto(`${app.url}/`);
    await page.waitForFunction(formUsable);
    const form = await page.evaluate(() => {
      const field = document.querySelector('input[type="email"]')!.getBoundingClientRect();
      const button = document.querySelector('button[type="submit"]')!.getBoundingClientRect();
      // Clear of the placeholder, the label and the corners.
      return [
        { x: Math.round(field.right - 8), y: Math.round(field.top + field.height / 2) },
        { x: Math.round(button.left + 8), y: Math.round(button.top + button.height / 2) },
      ];
    });
    const formColours = pixels(await page.screenshot({ animations: 'disabled', caret: 'hide' }), form);
    if (formColours.length !== form.length || formColours.some((c) => near(c, '1A1A1C'))) {
      throw new Error(`the sign-in form's points do not stand out from the page: ${formColours.join(' ')}`);
    }
    return { splash, splashColours: [hex(bar.track), hex(bar.slider)], form, formColours };
  } finally {
    await context.close();
  }
}

const calibrations = new Map<string, Marks>();

// One launch: ms from spawn to the splash bar on screen, and to the sign-in form drawn.
// A launch whose splash fell between two screenshots has no splash time.
async function shellRun(): Promise<{ paint: number | null; interactive: number } | null> {
  const home = mkdtempSync(join(tmpdir(), 'vornel-bench-'));
  for (const d of ['config', 'data', 'runtime']) mkdirSync(join(home, d));
  chmodSync(join(home, 'runtime'), 0o700);
  const start = performance.now();
  const child = spawn(shellBinary, [], {
    env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: join(home, 'runtime') },
    stdio: 'ignore',
  });
  let paintAt = 0;
  let result: { paint: number | null; interactive: number } | null = null;
  try {
    let id = '';
    while (!id && performance.now() - start < 20_000) {
      const tree = x('xwininfo', ['-root', '-tree']);
      id = [...tree.matchAll(/^\s+(0x[0-9a-f]+) "Vornel"/gm)].map((m) => m[1]!).find((w) => /IsViewable/.test(x('xwininfo', ['-id', w]))) ?? '';
    }
    if (!id) return null;
    const geometry = x('xwininfo', ['-id', id]);
    const width = Number(/Width: (\d+)/.exec(geometry)?.[1]);
    const height = Number(/Height: (\d+)/.exec(geometry)?.[1]);
    const size = `${width}x${height}`;
    // Calibrating takes a while; the launch's own times are read against its spawn only after it.
    if (!calibrations.has(size)) calibrations.set(size, await calibrate(width, height));
    const marks = calibrations.get(size)!;
    const points = [...marks.splash, ...marks.form];
    while (performance.now() - start < 20_000) {
      let shot: Buffer;
      try {
        shot = execFileSync('import', ['-window', id, 'png:-'], { stdio: ['ignore', 'pipe', 'ignore'] });
      } catch {
        continue;
      }
      const now = performance.now() - start;
      const seen = pixels(shot, points);
      const splash = seen.slice(0, marks.splash.length);
      const form = seen.slice(marks.splash.length);
      if (!paintAt && splash.some((c) => marks.splashColours.some((colour) => near(c, colour)))) paintAt = now;
      if (form.length === marks.formColours.length && form.every((c, i) => near(c, marks.formColours[i]!))) {
        result = { paint: paintAt || null, interactive: now };
        break;
      }
    }
  } finally {
    child.kill('SIGTERM');
    await sleep(300);
    rmSync(home, { recursive: true, force: true });
  }
  return result;
}

async function measureShell(): Promise<void> {
  if (!process.env.DISPLAY || !x('ls', [shellBinary])) {
    console.log('shell: skipped (no DISPLAY or no build/shell/src/vornel)');
    return;
  }
  const windowManager = spawn('openbox', [], { stdio: 'ignore' });
  await sleep(500);
  const runs: { paint: number | null; interactive: number }[] = [];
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
      `shell, median of ${runs.length} launches (window pixels, one sample per screenshot): splash painted ${splash} (caught in ${splashes.length}), sign-in form drawn ${median(runs.map((r) => r.interactive)).toFixed(0)} ms after spawn`,
    );
  } else {
    console.log('shell: no launch drew the sign-in form');
  }
}

// --- Chromium --------------------------------------------------------------------------------
const bareDir = mkdtempSync(join(tmpdir(), 'vornel-bare-'));
mkdirSync(join(bareDir, 'images'));
writeFileSync(join(bareDir, 'images/logo.png'), readFileSync(join(dist, 'images/logo.png')));
writeFileSync(join(bareDir, 'index.html'), html.replace(/<script[^>]*src="[^"]*"[^>]*><\/script>/g, '').replace(/<link rel="modulepreload"[^>]*>/g, ''));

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

