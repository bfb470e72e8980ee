// Routed events per second through eventRouter with every processor registered, a burst in one
// page-thread task, in Chromium. The baseline is a bare map of the same processors called in a
// plain loop, in the same page, interleaved rounds. (One event per task is not measured: the task
// hop costs far more than routing, so router and map read the same.)
//
//   testserver/node_modules/.bin/tsx bench/event_router.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/event_router.mts  (small bursts, for CI)
//
// Processors of stores not built yet are stand-ins that read their payload; threadProc and
// reconnectProc are the real ones. Needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import type { GatewayProbe } from '../web/src/probes/gateway/types';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const BURST = smoke ? 500 : 10_000;
const ROUNDS = smoke ? 1 : 7;

interface Run {
  totalMs: number;
  longTasks: number;
}

buildTestPages();

const probe = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(probe.url);
  await page.waitForFunction(() => 'gatewayProbe' in window);

  const run = (via: 'eventRouter' | 'plain'): Promise<Run> =>
    page.evaluate(
      ([count, v]) =>
        (window as unknown as { gatewayProbe: GatewayProbe }).gatewayProbe.benchRouter(count, v),
      [BURST, via] as const,
    );

  const router: Run[] = [];
  const plain: Run[] = [];
  // Round 0 warms both paths; it is not kept.
  for (let r = 0; r <= ROUNDS; r++) {
    const a = await run('eventRouter');
    const b = await run('plain');
    if (r > 0) {
      router.push(a);
      plain.push(b);
    }
  }
  const rate = (runs: Run[]) => median(runs.map((x) => BURST / (x.totalMs / 1000)));
  const longest = (runs: Run[]) => Math.max(...runs.map((x) => x.totalMs));
  const longTasks = (runs: Run[]) => runs.reduce((sum, x) => sum + x.longTasks, 0);
  console.log(`burst of ${BURST} synthetic events in one task, ${ROUNDS} rounds per variant`);
  console.log(
    `  eventRouter : ${rate(router).toFixed(0)} events/s (median), longest burst ${longest(router).toFixed(2)} ms, long tasks (>50 ms) ${longTasks(router)}`,
  );
  console.log(
    `  plain map   : ${rate(plain).toFixed(0)} events/s (median), longest burst ${longest(plain).toFixed(2)} ms, long tasks (>50 ms) ${longTasks(plain)}`,
  );
  const ratio = median(router.map((x, i) => x.totalMs / plain[i]!.totalMs));
  console.log(`  ratio eventRouter / plain map time: ${ratio.toFixed(3)} (median of per-round ratios)`);
} finally {
  await browser.close();
  await probe.close();
}
