// SESSION_READY hydration of 200 servers x 50 channels on the page thread of Chromium, against a
// plain fold of the same payload into the same records (server records, normalised channel maps,
// categories, unread counts and totals, own member data, read pointers, permission sets: the
// baseline), and the router's check of the payload alone (validation's share of the hydration).
//
//   testserver/node_modules/.bin/tsx bench/hydration.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/hydration.mts  (a few rounds, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const SERVERS = 200;
const CHANNELS = 50;
const ROUNDS = smoke ? 2 : 25;

buildTestPages();
const site = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(`${site.url}/servers/`);
  await page.waitForFunction(() => 'serversProbe' in window);
  const { hydrateMs, plainMs, validateMs } = await page.evaluate(
    ([servers, channels, rounds]) =>
      (
        window as unknown as {
          serversProbe: {
            benchHydration(
              s: number,
              c: number,
              r: number,
            ): { hydrateMs: number[]; plainMs: number[]; validateMs: number[] };
          };
        }
      ).serversProbe.benchHydration(servers, channels, rounds),
    [SERVERS, CHANNELS, ROUNDS] as const,
  );
  const ratios = hydrateMs.map((ms, i) => ms / plainMs[i]!);
  console.log(`SESSION_READY with ${SERVERS} servers x ${CHANNELS} channels, one seed per server`);
  console.log(`rounds: ${ROUNDS}, page thread of Chromium (one synchronous task per hydration)`);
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
} finally {
  await browser.close();
  await site.close();
}
