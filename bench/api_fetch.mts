// The client's own cost of apiFetch against plain fetch + json, in Chromium, same page, same
// address, same token, interleaved rounds. The page's fetch is a stub that answers a profile body at
// once, so the figures are the client's work (headers, token, status and body handling) and not the
// loopback round trip, which would swamp them.
//
//   testserver/node_modules/.bin/tsx bench/api_fetch.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/api_fetch.mts  (a few requests, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import type { ApiProbe } from '../web/src/probes/api/types';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = smoke ? 2 : 15;
const PER_ROUND = smoke ? 50 : 2000;

interface Round {
  plainMs: number;
  apiFetchMs: number;
}

buildTestPages();

const probe = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(`${probe.url}/api/`);
  await page.waitForFunction(() => 'apiProbe' in window);
  const userId = 'u-bench';
  const token = 'bench-token';
  const body = JSON.stringify({
    id: userId,
    username: 'bench',
    name: 'Bench',
    avatar: null,
    bio: 'A profile of ordinary size for the benchmark.',
    status: 'online',
    createdAt: '2026-01-01T00:00:00.000Z',
  });

  // No named helpers inside: the runner's transform would wrap them in a function the page lacks.
  const rounds: Round[] = await page.evaluate(
    async ({ userId, token, body, rounds, perRound }) => {
      const probe = (window as unknown as { apiProbe: ApiProbe }).apiProbe;
      probe.setSession(token);
      probe.stubFetch(body);
      const out: { plainMs: number; apiFetchMs: number }[] = [];
      // Round 0 warms both code paths; it is not kept.
      for (let r = 0; r <= rounds; r++) {
        let started = performance.now();
        for (let i = 0; i < perRound; i++) await probe.plainProfile(userId, token);
        const plainMs = (performance.now() - started) / perRound;
        started = performance.now();
        for (let i = 0; i < perRound; i++) await probe.fetchProfile(userId);
        const apiFetchMs = (performance.now() - started) / perRound;
        if (r > 0) out.push({ plainMs, apiFetchMs });
      }
      return out;
    },
    { userId, token, body, rounds: ROUNDS, perRound: PER_ROUND },
  );

  const plain = median(rounds.map((r) => r.plainMs));
  const api = median(rounds.map((r) => r.apiFetchMs));
  const ratio = median(rounds.map((r) => r.apiFetchMs / r.plainMs));
  console.log(`requests: ${ROUNDS} rounds x ${PER_ROUND} sequential GET /get_profile per variant, fetch stubbed in the page`);
  console.log(`plain fetch + json : ${(plain * 1000).toFixed(1)} us per request (median of rounds)`);
  console.log(`apiFetch           : ${(api * 1000).toFixed(1)} us per request (median of rounds)`);
  console.log(`apiFetch's own cost: ${((api - plain) * 1000).toFixed(1)} us per request`);
  console.log(`ratio apiFetch / plain fetch: ${ratio.toFixed(3)} (median of per-round ratios)`);
} finally {
  await browser.close();
  await probe.close();
}
