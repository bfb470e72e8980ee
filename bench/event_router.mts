// Routed events per second through eventRouter with every processor registered, and the longest
// page-thread task during a burst, in Chromium. The baseline is a bare map of the same processors
// called in a plain loop, in the same page, interleaved rounds.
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
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const BURST = smoke ? 500 : 10_000;
const ROUNDS = smoke ? 1 : 7;

interface Run {
  totalMs: number;
  longestTaskMs: number;
  longTasks: number;
}

buildTestPages();

const probe = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(probe.url);
  await page.waitForFunction(() => 'gatewayProbe' in window);

  const run = (via: 'eventRouter' | 'plain', tasks: 'each' | 'one'): Promise<Run> =>
    page.evaluate(
      ([count, v, t]) =>
        (
          window as unknown as {
            gatewayProbe: {
              benchRouter(count: number, via: string, tasks: string): Promise<Run>;
            };
          }
        ).gatewayProbe.benchRouter(count, v, t),
      [BURST, via, tasks] as const,
    );

  for (const tasks of ['each', 'one'] as const) {
    const router: Run[] = [];
    const plain: Run[] = [];
    // Round 0 warms both paths; it is not kept.
    for (let r = 0; r <= ROUNDS; r++) {
      const a = await run('eventRouter', tasks);
      const b = await run('plain', tasks);
      if (r > 0) {
        router.push(a);
        plain.push(b);
      }
    }
    const rate = (runs: Run[]) => median(runs.map((x) => BURST / (x.totalMs / 1000)));
    const longest = (runs: Run[]) => Math.max(...runs.map((x) => x.longestTaskMs));
    const longTasks = (runs: Run[]) => runs.reduce((sum, x) => sum + x.longTasks, 0);
    const label =
      tasks === 'each' ? 'one task per event (as they arrive)' : 'whole burst in one task';
    console.log(`burst of ${BURST} synthetic events, ${label}, ${ROUNDS} rounds per variant`);
    console.log(
      `  eventRouter : ${rate(router).toFixed(0)} events/s (median), longest task ${longest(router).toFixed(2)} ms, long tasks (>50 ms) ${longTasks(router)}`,
    );
    console.log(
      `  plain map   : ${rate(plain).toFixed(0)} events/s (median), longest task ${longest(plain).toFixed(2)} ms, long tasks (>50 ms) ${longTasks(plain)}`,
    );
    const ratio = median(router.map((x, i) => x.totalMs / plain[i]!.totalMs));
    console.log(
      `  ratio eventRouter / plain map time: ${ratio.toFixed(3)} (median of per-round ratios)`,
    );
  }
} finally {
  await browser.close();
  await probe.close();
}
