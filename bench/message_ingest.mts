// 10,000 MESSAGE_CREATE events through the router into 50 ready channel buffers, one event per
// page-thread task as the gateway delivers them, on the page thread of Chromium, against the same
// arrivals kept in plain capped arrays with the same task hops (the baseline; the two take turns
// batch by batch, so a change in the machine's load meets both alike) and through a router
// that skips the event schemas (the validation's share). Times are wall time over batches of
// events (the page's clock is too coarse for one event); the longest task comes from the page's
// long-task observer, the longest dispatch from the clock. Each run reads its own copy of the
// arrivals, parsed as from a frame and settled by a full collection before the runs, so neither
// run inherits texts the other flattened or inputs the other moved out of the young generation.
// Then the heap held by 50 buffers of 500 messages each (a full window and both side buffers),
// read after full collections.
//
//   testserver/node_modules/.bin/tsx bench/message_ingest.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/message_ingest.mts  (a short run, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import type { IngestFigures, MessagesProbe } from '../web/src/probes/messages/types';
import { buildTestPages, median, top, withAndWithout } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const CONVERSATIONS = 50;
const EVENTS = smoke ? 500 : 10_000;
const BATCH = 500;
const ROUNDS = smoke ? 1 : 5;

buildTestPages();
const site = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(`${site.url}/messages/`);
  await page.waitForFunction(() => 'messagesProbe' in window);
  const cdp = await page.context().newCDPSession(page);
  const collectGarbage = () => cdp.send('HeapProfiler.collectGarbage');
  // Each run's inputs are laid out first and settled by a full collection, so no run pays for
  // moving its inputs out of the young generation.
  const ingest = async (checked: boolean) => {
    await page.evaluate(
      ([conversations, events]) =>
        (window as unknown as { messagesProbe: MessagesProbe }).messagesProbe.benchPrepare(conversations, events),
      [CONVERSATIONS, EVENTS] as const,
    );
    await collectGarbage();
    return page.evaluate(
      ([batch, through]) =>
        (window as unknown as { messagesProbe: MessagesProbe }).messagesProbe.benchIngest(batch, through),
      [BATCH, checked] as const,
    );
  };
  const { checked: runs, unchecked } = await withAndWithout(ROUNDS, ingest);
  // The heap after a full collection, read through the browser's debugging protocol.
  const usedHeap = async () => {
    await collectGarbage();
    return ((await cdp.send('Runtime.getHeapUsage')) as { usedSize: number }).usedSize;
  };
  const held: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    const before = await usedHeap();
    await page.evaluate((c) => (window as unknown as { messagesProbe: MessagesProbe }).messagesProbe.benchFill(c), CONVERSATIONS);
    held.push((await usedHeap()) - before);
    await page.evaluate(() => (window as unknown as { messagesProbe: MessagesProbe }).messagesProbe.benchClear());
  }
  const store = median(runs.flatMap((run) => run.batchEventMs));
  const plain = median(runs.flatMap((run) => run.plainBatchEventMs));
  const noSchemas = median(unchecked.flatMap((run) => run.batchEventMs));
  console.log(`${EVENTS} MESSAGE_CREATE over ${CONVERSATIONS} conversations, one task each, batches of ${BATCH}, ${ROUNDS} rounds`);
  console.log(`store      : ${(store * 1000).toFixed(2)} us per event, task hop included (median of batches)`);
  console.log(`plain      : ${(plain * 1000).toFixed(2)} us per event, same hops`);
  // Batch i of the store and of the baseline ran one after the other, so their difference is read
  // pair by pair.
  const cost = median(runs.flatMap((run) => run.batchEventMs.map((ms, i) => ms - (run.plainBatchEventMs[i] ?? ms))));
  console.log(`store cost : ${(cost * 1000).toFixed(2)} us per event above the baseline (median over paired batches)`);
  console.log(`ratio store / plain : ${(store / plain).toFixed(2)}`);
  console.log(`no schemas : ${(noSchemas * 1000).toFixed(2)} us per event (the same processor, router without validation)`);
  console.log(`ratio with / without schemas : ${(store / noSchemas).toFixed(2)}`);
  const total = (pick: (run: IngestFigures) => number) => runs.reduce((sum, run) => sum + pick(run), 0);
  const longest = (pick: (run: IngestFigures) => number) => Math.max(...runs.map(pick)).toFixed(1);
  console.log(
    `longest    : dispatch ${longest((run) => run.longestEventMs)} ms (0.1 ms clock), ` +
      `${total((run) => run.slowEvents)} over 4 ms in ${ROUNDS * EVENTS}; ` +
      `long tasks (>=50 ms) ${total((run) => run.longTasks)}, longest ${longest((run) => run.longestTaskMs)} ms`,
  );
  console.log(
    `plain      : longest step ${longest((run) => run.plainLongestEventMs)} ms, ${total((run) => run.plainSlowEvents)} over 4 ms`,
  );
  const bytes = median(held);
  console.log(
    `held by ${CONVERSATIONS} buffers of 500 messages: ${(bytes / 1024 / 1024).toFixed(2)} MiB ` +
      `(${(bytes / (CONVERSATIONS * 500)).toFixed(0)} bytes per message)`,
  );
} finally {
  await browser.close();
  await site.close();
}
