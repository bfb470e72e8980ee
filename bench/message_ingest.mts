// 10,000 MESSAGE_CREATE events through the router into 50 ready channel buffers, one event per
// page-thread task as the gateway delivers them, on the page thread of Chromium, against the same
// arrivals kept in plain capped arrays (the baseline) and through a router that skips the event
// schemas (the validation's share); then the heap held by 50 buffers of 500
// messages each (a full window and both side buffers), read after full collections.
//
//   testserver/node_modules/.bin/tsx bench/message_ingest.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/message_ingest.mts  (a short run, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { buildTestPages, median, top, withAndWithout } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const CONVERSATIONS = 50;
const EVENTS = smoke ? 500 : 10_000;
const ROUNDS = smoke ? 1 : 5;

interface Figures {
  eventMs: number;
  longestEventMs: number;
  p99EventMs: number;
  plainEventMs: number;
}

type Probe = {
  benchIngest(c: number, e: number, checked: boolean): Promise<Figures>;
  benchFill(c: number): void;
  benchClear(): void;
};

buildTestPages();
const site = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(`${site.url}/messages/`);
  await page.waitForFunction(() => 'messagesProbe' in window);
  const ingest = (checked: boolean) =>
    page.evaluate(
      ([conversations, events, through]) =>
        (window as unknown as { messagesProbe: Probe }).messagesProbe.benchIngest(conversations, events, through),
      [CONVERSATIONS, EVENTS, checked] as const,
    );
  const { checked: runs, unchecked } = await withAndWithout(ROUNDS, ingest);
  const pick = (key: keyof Figures) => median(runs.map((run) => run[key]));
  const uncheckedMs = median(unchecked.map((run) => run.eventMs));
  // The heap after a full collection, read through the browser's debugging protocol.
  const cdp = await page.context().newCDPSession(page);
  const usedHeap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    return ((await cdp.send('Runtime.getHeapUsage')) as { usedSize: number }).usedSize;
  };
  const held: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    const before = await usedHeap();
    await page.evaluate((c) => (window as unknown as { messagesProbe: Probe }).messagesProbe.benchFill(c), CONVERSATIONS);
    held.push((await usedHeap()) - before);
    await page.evaluate(() => (window as unknown as { messagesProbe: Probe }).messagesProbe.benchClear());
  }
  console.log(`${EVENTS} MESSAGE_CREATE over ${CONVERSATIONS} conversations, ${ROUNDS} rounds`);
  console.log(`store      : ${(pick('eventMs') * 1000).toFixed(1)} us per event (median)`);
  console.log(`longest    : ${pick('longestEventMs').toFixed(2)} ms for one event (median of rounds)`);
  console.log(`99th pct.  : ${(pick('p99EventMs') * 1000).toFixed(1)} us for one event`);
  console.log(`plain      : ${(pick('plainEventMs') * 1000).toFixed(1)} us per event`);
  console.log(`ratio store / plain : ${(pick('eventMs') / pick('plainEventMs')).toFixed(2)}`);
  console.log(`no schemas : ${(uncheckedMs * 1000).toFixed(1)} us per event (the same processor, router without validation)`);
  console.log(`ratio with / without schemas : ${(pick('eventMs') / uncheckedMs).toFixed(2)}`);
  const bytes = median(held);
  console.log(
    `held by ${CONVERSATIONS} buffers of 500 messages: ${(bytes / 1024 / 1024).toFixed(2)} MiB ` +
      `(${(bytes / (CONVERSATIONS * 500)).toFixed(0)} bytes per message)`,
  );
} finally {
  await browser.close();
  await site.close();
}
