// Compressed size of what the start page (/login, signed out) loads before the sign-in form is
// usable (its fields and submit button present and enabled, no splash and no loading fallback):
// every script and style sheet in the page's own resource timing that started by then, each file
// brotli-compressed as the shell's asset store keeps it. Several loads, so a chunk that only some
// loads fetch in time still counts. Baseline: another build given in BASELINE_DIST (e.g. a copy of
// main's web/dist), measured the same way.
//
//   (cd web && npm run -s build) && testserver/node_modules/.bin/tsx bench/start_page_size.mts
//   BASELINE_DIST=/tmp/dist-before testserver/node_modules/.bin/tsx bench/start_page_size.mts
//   BENCH_SMOKE=1 …   (one load)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { top } from './lib.mts';
import { formUsable } from './screen.mts';

const LOADS = process.env.BENCH_SMOKE === '1' ? 1 : 5;

interface Sizes {
  js: number;
  css: number;
  files: string[];
}

const brotli = (bytes: Buffer) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

async function measure(dist: string): Promise<Sizes> {
  const server = await startStaticServer(dist);
  const browser = await chromium.launch(chromiumLaunchOptions());
  const paths = new Set<string>();
  try {
    for (let load = 0; load < LOADS; load += 1) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${server.url}/login`, { waitUntil: 'commit' });
      await page.waitForFunction(formUsable, undefined, { polling: 'raf' });
      const fetched = await page.evaluate(() => {
        const until = performance.now();
        return performance
          .getEntriesByType('resource')
          .filter((entry) => entry.startTime <= until)
          .map((entry) => new URL(entry.name).pathname);
      });
      for (const path of fetched) if (/^\/assets\/.+\.(js|css)$/.test(path)) paths.add(path);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const sizes: Sizes = { js: 0, css: 0, files: [...paths].sort() };
  for (const path of paths) {
    const bytes = brotli(readFileSync(join(dist, path)));
    if (path.endsWith('.css')) sizes.css += bytes;
    else sizes.js += bytes;
  }
  return sizes;
}

const line = (name: string, s: Sizes) =>
  `${name}: JavaScript ${s.js} B, CSS ${s.css} B brotli (${s.files.length} files: ${s.files.map((f) => f.replace('/assets/', '')).join(', ')})`;

const now = await measure(join(top, 'web/dist'));
console.log(line('start page', now));
const baselineDir = process.env.BASELINE_DIST;
if (baselineDir) {
  const before = await measure(baselineDir);
  console.log(line('baseline', before));
  console.log(
    `difference: JavaScript ${now.js - before.js} B, CSS ${now.css - before.css} B; ratio of the total ${((now.js + now.css) / (before.js + before.css)).toFixed(3)}`,
  );
}
