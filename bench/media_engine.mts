// Page-thread time per second that the media room engine takes in a 10-participant call whose
// active speakers change every 200 ms (a fake room with the media library's own tracks and a
// loopback publisher), against the same page idle, in the same browser and run. The page thread's
// busy time comes from Chromium's own counter (CDP Performance.getMetrics, TaskDuration).
//
//   testserver/node_modules/.bin/tsx bench/media_engine.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/media_engine.mts  (a short run, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { FAKE_MEDIA_ARGS } from '../e2e/lib/calls';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import type { CallsProbe } from '../web/src/probes/calls/types';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const PARTICIPANTS = 10;
const PERIOD_MS = 200;
const WINDOW_MS = smoke ? 2_000 : 10_000;
const ROUNDS = smoke ? 1 : 5;

type Probe = { callsProbe: CallsProbe };

buildTestPages();
const site = await startStaticServer(resolve(top, 'web/dist-probe'));
const options = chromiumLaunchOptions();
const browser = await chromium.launch({ ...options, args: [...options.args!, ...FAKE_MEDIA_ARGS] });
try {
  const page = await browser.newPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(`${site.url}/calls/`);
  await page.waitForFunction(() => 'callsProbe' in window);
  await page.evaluate(() => (window as unknown as Probe).callsProbe.ready);

  /** Milliseconds of page-thread work per second of wall time over one window. */
  const busyPerSecond = async () => {
    const taskMs = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return (metrics.find((m: { name: string }) => m.name === 'TaskDuration')?.value ?? 0) * 1000;
    };
    const before = await taskMs();
    const start = performance.now();
    await new Promise((done) => setTimeout(done, WINDOW_MS));
    const after = await taskMs();
    return (after - before) / ((performance.now() - start) / 1000);
  };

  const inCallWith = async (period: number) => {
    await page.evaluate(
      ([n, p]) => (window as unknown as Probe).callsProbe.startBenchCall(n, p),
      [PARTICIPANTS, period] as const,
    );
    const figure = await busyPerSecond();
    await page.evaluate(() => (window as unknown as Probe).callsProbe.stopBenchCall());
    return figure;
  };
  const idle: number[] = [];
  const inCall: number[] = [];
  const quietCall: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    idle.push(await busyPerSecond());
    inCall.push(await inCallWith(PERIOD_MS));
    quietCall.push(await inCallWith(0));
  }
  const idleMs = median(idle);
  const callMs = median(inCall);
  const quietMs = median(quietCall);
  console.log(`${PARTICIPANTS} participants, speakers every ${PERIOD_MS} ms, ${ROUNDS} rounds of ${WINDOW_MS / 1000} s`);
  console.log(`idle page      : ${idleMs.toFixed(2)} ms of page-thread work per second (median)`);
  console.log(`call running   : ${callMs.toFixed(2)} ms per second (median)`);
  console.log(`engine's share : ${(callMs - idleMs).toFixed(2)} ms per second (${((callMs - idleMs) / 10).toFixed(2)} % of the thread)`);
  console.log(`ratio call / idle : ${(callMs / Math.max(idleMs, 0.001)).toFixed(2)}`);
  console.log(`same call, no speaker changes : ${quietMs.toFixed(2)} ms per second; the changes' share ${(callMs - quietMs).toFixed(2)} ms per second`);
} finally {
  await browser.close();
  await site.close();
}
