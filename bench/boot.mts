// Boot of the web client: navigation to the first paint of the start page and to interactive (the
// root view mounted and the signed-out start route reached), in Chromium and in the real shell;
// and the compressed size of the initial JavaScript and of the largest lazy chunk.
// Baseline (Chromium): the same document with its splash and no script, in the same run.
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
const initial = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+\.js)"/g)].map((m) => m[1]!);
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
const lazyFiles = allJs.filter((f) => !initial.includes(f) && !f.includes('.worker-'));
const largestLazy = lazyFiles.map((f) => ({ file: f, ...sizes(f) })).sort((a, b) => b.brotli - a.brotli)[0]!;
const initialSize = sum(initial);
console.log(`initial JavaScript (${initial.join(', ')}): ${initialSize.raw} B raw, ${initialSize.gzip} B gzip, ${initialSize.brotli} B brotli`);
console.log(`largest lazy chunk ${largestLazy.file}: ${largestLazy.raw} B raw, ${largestLazy.gzip} B gzip, ${largestLazy.brotli} B brotli (of ${lazyFiles.length} lazy chunks)`);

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
try {
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const kind of ['app', 'bare'] as const) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${kind === 'app' ? app.url : bare.url}/`, { waitUntil: 'commit' });
      if (kind === 'app') {
        await page.waitForFunction(() => location.pathname === '/login' && !document.querySelector('.splash, .loading-screen'));
        interactive.push(await page.evaluate(() => performance.now()));
      }
      await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
      paint[kind].push(await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]!.startTime));
      await context.close();
    }
  }
} finally {
  await browser.close();
  await app.close();
  await bare.close();
  rmSync(bareDir, { recursive: true, force: true });
}
const fcp = median(paint.app);
const fcpBare = median(paint.bare);
console.log(`Chromium, median of ${ROUNDS}: first paint ${fcp.toFixed(1)} ms (bare splash page ${fcpBare.toFixed(1)} ms, ratio ${(fcp / fcpBare).toFixed(2)}); interactive on /login ${median(interactive).toFixed(1)} ms`);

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

// One launch: ms from spawn to the splash logo on screen, and to the logo gone (root view up).
async function shellRun(): Promise<{ paint: number; interactive: number } | null> {
  const home = mkdtempSync(join(tmpdir(), 'vornel-bench-'));
  for (const d of ['config', 'data', 'runtime']) mkdirSync(join(home, d));
  chmodSync(join(home, 'runtime'), 0o700);
  const start = performance.now();
  const child = spawn(shellBinary, [], {
    env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: join(home, 'runtime') },
    stdio: 'ignore',
  });
  let paintAt = 0;
  let result: { paint: number; interactive: number } | null = null;
  try {
    let id = '';
    while (!id && performance.now() - start < 20_000) {
      const tree = x('xwininfo', ['-root', '-tree']);
      id = [...tree.matchAll(/^\s+(0x[0-9a-f]+) "Vornel"/gm)].map((m) => m[1]!).find((w) => /IsViewable/.test(x('xwininfo', ['-id', w]))) ?? '';
    }
    const geometry = x('xwininfo', ['-id', id]);
    const width = Number(/Width: (\d+)/.exec(geometry)?.[1]);
    const height = Number(/Height: (\d+)/.exec(geometry)?.[1]);
    // A point on the splash logo's dark tile, left of its letter.
    const px = Math.floor(width / 2) - 100;
    const py = Math.floor(height / 2) - 97;
    while (performance.now() - start < 20_000) {
      const value = x('import', ['-window', id, '-crop', `1x1+${px}+${py}`, '-depth', '8', 'txt:-']);
      const hex = /#([0-9A-F]{6})/i.exec(value)?.[1]?.toUpperCase();
      const now = performance.now() - start;
      if (hex && hex !== '1A1A1C' && hex !== 'FFFFFF' && !paintAt) paintAt = now;
      if (paintAt && hex === '1A1A1C') {
        result = { paint: paintAt, interactive: now };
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

if (process.env.DISPLAY && x('ls', [shellBinary])) {
  const windowManager = spawn('openbox', [], { stdio: 'ignore' });
  await sleep(500);
  const runs: { paint: number; interactive: number }[] = [];
  for (let round = 0; round < (smoke ? 1 : 5); round += 1) {
    const run = await shellRun();
    if (run) runs.push(run);
  }
  windowManager.kill();
  if (runs.length > 0) {
    console.log(
      `shell, median of ${runs.length} launches (screen polled, one sample per screenshot): splash painted ${median(runs.map((r) => r.paint)).toFixed(0)} ms, start page (splash gone) ${median(runs.map((r) => r.interactive)).toFixed(0)} ms after spawn`,
    );
  } else {
    console.log('shell: no launch reached the start page');
  }
} else {
  console.log('shell: skipped (no DISPLAY or no build/shell/src/vornel)');
}
