// Compressed size of what the start page (/login, signed out) loads: the JavaScript and the style
// sheets Chromium fetches until the sign-in form shows, each file brotli-compressed as the shell's
// asset store keeps it. Baseline: a copy of main's web/dist given in BASELINE_DIST, measured the same way.
//
//   (cd web && npm run -s build) && testserver/node_modules/.bin/tsx bench/start_page_size.mts
//   BASELINE_DIST=/tmp/dist-before testserver/node_modules/.bin/tsx bench/start_page_size.mts
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { top } from './lib.mts';

interface Sizes {
  js: number;
  css: number;
  files: number;
}

const brotli = (bytes: Buffer) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

async function measure(dist: string): Promise<Sizes> {
  const server = await startStaticServer(dist);
  const browser = await chromium.launch(chromiumLaunchOptions());
  const paths = new Set<string>();
  try {
    const page = await browser.newPage();
    page.on('request', (request) => {
      const path = new URL(request.url()).pathname;
      if (/^\/assets\/.+\.(js|css)$/.test(path)) paths.add(path);
    });
    await page.goto(`${server.url}/login`);
    await page.locator('input[type="email"]').waitFor();
  } finally {
    await browser.close();
    await server.close();
  }
  const sizes: Sizes = { js: 0, css: 0, files: paths.size };
  for (const path of paths) {
    const bytes = brotli(readFileSync(join(dist, path)));
    if (path.endsWith('.css')) sizes.css += bytes;
    else sizes.js += bytes;
  }
  return sizes;
}

const line = (name: string, s: Sizes) =>
  `${name}: JavaScript ${s.js} B, CSS ${s.css} B brotli (${s.files} files)`;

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
