// 1,000 MEMBER_LIST_UPDATE and 1,000 PRESENCE_UPDATE events through the router into a current
// server of 10,000 members with a full member-list window, on the page thread of Chromium, against
// the same changes on plain arrays (the baseline) and through a router that skips the event
// schemas (the validation's share); a nickname change for every tenth of them.
//
//   testserver/node_modules/.bin/tsx bench/member_events.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/member_events.mts  (a short run, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { buildTestPages, median, top, withAndWithout } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const MEMBERS = 10_000;
const EVENTS = smoke ? 50 : 1_000;
const ROUNDS = smoke ? 1 : 5;

interface Figures {
  updateMs: number;
  presenceMs: number;
  nicknameMs: number;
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
  const events = (checked: boolean) =>
    page.evaluate(
      ([members, count, through]) =>
        (
          window as unknown as {
            channelsProbe: { benchMemberEvents(m: number, e: number, checked: boolean): Figures };
          }
        ).channelsProbe.benchMemberEvents(members, count, through),
      [MEMBERS, EVENTS, checked] as const,
    );
  const { checked: runs, unchecked } = await withAndWithout(ROUNDS, events);
  const pick = (key: keyof Figures) => median(runs.map((run) => run[key]));
  console.log(`${EVENTS} MEMBER_LIST_UPDATE + ${EVENTS} PRESENCE_UPDATE, ${MEMBERS} members, ${ROUNDS} rounds`);
  console.log(`MEMBER_LIST_UPDATE : ${(pick('updateMs') * 1000).toFixed(1)} us per event (median)`);
  console.log(`PRESENCE_UPDATE    : ${(pick('presenceMs') * 1000).toFixed(1)} us per event (median)`);
  console.log(`plain update       : ${(pick('plainUpdateMs') * 1000).toFixed(1)} us per event`);
  console.log(`plain presence     : ${(pick('plainPresenceMs') * 1000).toFixed(1)} us per event`);
  console.log(`ratio update / plain   : ${(pick('updateMs') / pick('plainUpdateMs')).toFixed(2)}`);
  console.log(`ratio presence / plain : ${(pick('presenceMs') / pick('plainPresenceMs')).toFixed(2)}`);
  console.log(`NICKNAME_UPDATE    : ${(pick('nicknameMs') * 1000).toFixed(1)} us per event (median)`);
  const without = (key: keyof Figures) => median(unchecked.map((run) => run[key]));
  for (const [label, key] of [
    ['update', 'updateMs'],
    ['presence', 'presenceMs'],
    ['nickname', 'nicknameMs'],
  ] as const) {
    console.log(
      `${label} without schemas: ${(without(key) * 1000).toFixed(1)} us; ratio with / without: ${(pick(key) / without(key)).toFixed(2)}`,
    );
  }
} finally {
  await browser.close();
  await site.close();
}
