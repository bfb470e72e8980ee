// 1,000 MEMBER_LIST_UPDATE and 1,000 PRESENCE_UPDATE events through the router into a current
// server of 10,000 members with a full member-list window, on the page thread of Chromium, against
// the same changes on plain arrays (the baseline).
//
//   testserver/node_modules/.bin/tsx bench/member_events.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/member_events.mts  (a short run, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const MEMBERS = 10_000;
const EVENTS = smoke ? 50 : 1_000;
const ROUNDS = smoke ? 1 : 5;

interface Figures {
  updateMs: number;
  presenceMs: number;
  plainUpdateMs: number;
  plainPresenceMs: number;
}

buildTestPages();
const site = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(`${site.url}/channels/`);
  await page.waitForFunction(() => 'channelsProbe' in window);
  const runs: Figures[] = [];
  // The first round warms the code up.
  for (let r = 0; r <= ROUNDS; r++) {
    const figures = await page.evaluate(
      ([members, events]) =>
        (
          window as unknown as {
            channelsProbe: { benchMemberEvents(m: number, e: number): Figures };
          }
        ).channelsProbe.benchMemberEvents(members, events),
      [MEMBERS, EVENTS] as const,
    );
    if (r > 0) runs.push(figures);
  }
  const pick = (key: keyof Figures) => median(runs.map((run) => run[key]));
  console.log(`${EVENTS} MEMBER_LIST_UPDATE + ${EVENTS} PRESENCE_UPDATE, ${MEMBERS} members, ${ROUNDS} rounds`);
  console.log(`MEMBER_LIST_UPDATE : ${(pick('updateMs') * 1000).toFixed(1)} us per event (median)`);
  console.log(`PRESENCE_UPDATE    : ${(pick('presenceMs') * 1000).toFixed(1)} us per event (median)`);
  console.log(`plain update       : ${(pick('plainUpdateMs') * 1000).toFixed(1)} us per event`);
  console.log(`plain presence     : ${(pick('plainPresenceMs') * 1000).toFixed(1)} us per event`);
  console.log(`ratio update / plain   : ${(pick('updateMs') / pick('plainUpdateMs')).toFixed(2)}`);
  console.log(`ratio presence / plain : ${(pick('presenceMs') / pick('plainPresenceMs')).toFixed(2)}`);
} finally {
  await browser.close();
  await site.close();
}
