// SESSION_READY hydration of 200 servers x 50 channels on the page thread of Chromium, against a
// plain fold of the same payload into the same records (server records, normalised channel maps,
// categories, unread counts and totals, own member data, read pointers, permission sets: the
// baseline), and the router's check of the payload alone (validation's share of the hydration).
//
//   testserver/node_modules/.bin/tsx bench/hydration.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/hydration.mts  (a few rounds, for CI)
//   BASELINE_PROBES=/tmp/probes-before testserver/node_modules/.bin/tsx bench/hydration.mts
//     (also runs another build of the test pages, e.g. a copy of main's web/dist-probe, in
//     alternating page loads of the same browser, and prints both)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium, type Browser } from '../e2e/node_modules/playwright-core/index.mjs';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const SERVERS = 200;
const CHANNELS = 50;
const ROUNDS = smoke ? 2 : 25;
const baselineDir = process.env.BASELINE_PROBES;
// Page loads per build when two builds take turns; each load runs ROUNDS hydrations.
const LOADS = smoke ? 1 : 7;

type Figures = { hydrateMs: number[]; plainMs: number[]; validateMs: number[] };

async function measure(browser: Browser, url: string): Promise<Figures> {
  const page = await browser.newPage();
  try {
    await page.goto(`${url}/servers/`);
    await page.waitForFunction(() => 'serversProbe' in window);
    return await page.evaluate(
      ([servers, channels, rounds]) =>
        (
          window as unknown as {
            serversProbe: { benchHydration(s: number, c: number, r: number): Figures };
          }
        ).serversProbe.benchHydration(servers, channels, rounds),
      [SERVERS, CHANNELS, ROUNDS] as const,
    );
  } finally {
    await page.close();
  }
}

function report({ hydrateMs, plainMs, validateMs }: Figures): void {
  const ratios = hydrateMs.map((ms, i) => ms / plainMs[i]!);
  console.log(
    `handleSessionReady : ${median(hydrateMs).toFixed(2)} ms (median), ${Math.max(...hydrateMs).toFixed(2)} ms (longest)`,
  );
  console.log(`plain fold         : ${median(plainMs).toFixed(2)} ms (median)`);
  console.log(`of which the check: ${median(validateMs).toFixed(2)} ms (median)`);
  console.log(
    `ratio hydration / plain fold: ${median(ratios).toFixed(3)} (median of per-round ratios)`,
  );
  const unchecked = hydrateMs.map((ms, i) => (ms - validateMs[i]!) / plainMs[i]!);
  console.log(`ratio without the check / plain fold: ${median(unchecked).toFixed(3)}`);
}

buildTestPages();
const builds = [{ name: 'this build', dir: resolve(top, 'web/dist-probe') }];
if (baselineDir) builds.push({ name: `baseline ${baselineDir}`, dir: resolve(baselineDir) });
const sites = await Promise.all(builds.map(({ dir }) => startStaticServer(dir)));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  console.log(`SESSION_READY with ${SERVERS} servers x ${CHANNELS} channels, one seed per server`);
  console.log(`rounds: ${ROUNDS}, page thread of Chromium (one synchronous task per hydration)`);
  const figures: Figures[] = builds.map(() => ({ hydrateMs: [], plainMs: [], validateMs: [] }));
  const loads = builds.length > 1 ? LOADS : 1;
  for (let load = 0; load < loads; load++) {
    // The builds take turns at going first.
    const order = load % 2 ? [...builds.keys()].reverse() : [...builds.keys()];
    for (const k of order) {
      const { hydrateMs, plainMs, validateMs } = await measure(browser, sites[k]!.url);
      figures[k]!.hydrateMs.push(...hydrateMs);
      figures[k]!.plainMs.push(...plainMs);
      figures[k]!.validateMs.push(...validateMs);
    }
  }
  builds.forEach(({ name }, k) => {
    if (builds.length > 1) console.log(`-- ${name} (${loads} page loads, taking turns)`);
    report(figures[k]!);
  });
} finally {
  await browser.close();
  for (const site of sites) await site.close();
}
