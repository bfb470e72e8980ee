// Request overhead of apiFetch against plain fetch, both in Chromium against the local platform
// server on loopback, same page, same address, same token, interleaved rounds.
//
//   testserver/node_modules/.bin/tsx bench/api_fetch.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/api_fetch.mts  (a few requests, for CI)
//
// Needs `scripts/setup` (npm installs) and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { startPlatformServer } from '../testserver/src/server';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = smoke ? 2 : 15;
const PER_ROUND = smoke ? 20 : 400;

interface Round {
  plainMs: number;
  apiFetchMs: number;
}

buildTestPages();

const platform = await startPlatformServer();
const probe = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(`${probe.url}/api/?api=${encodeURIComponent(platform.url)}`);
  await page.waitForFunction(() => 'apiProbe' in window);
  const user = platform.world.addUser({
    username: 'bench',
    email: 'bench@example.invalid',
    name: 'bench',
  });
  const token = platform.tokens.sign(user, 3600);

  // No named helpers inside: the runner's transform would wrap them in a function the page lacks.
  const rounds: Round[] = await page.evaluate(
    async ({ userId, token, rounds, perRound }) => {
      const probe = (
        window as unknown as {
          apiProbe: {
            setSession(token: string | null): void;
            fetchProfile(userId: string): Promise<unknown>;
            plainProfile(userId: string, token: string): Promise<unknown>;
          };
        }
      ).apiProbe;
      probe.setSession(token);
      const out: { plainMs: number; apiFetchMs: number }[] = [];
      // Round 0 warms the connection and both code paths; it is not kept.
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
    { userId: user.id, token, rounds: ROUNDS, perRound: PER_ROUND },
  );

  const plain = median(rounds.map((r) => r.plainMs));
  const api = median(rounds.map((r) => r.apiFetchMs));
  const ratio = median(rounds.map((r) => r.apiFetchMs / r.plainMs));
  console.log(`requests: ${ROUNDS} rounds x ${PER_ROUND} sequential GET /get_profile per variant`);
  console.log(
    `plain fetch + json : ${(plain * 1000).toFixed(0)} us per request (median of rounds)`,
  );
  console.log(`apiFetch           : ${(api * 1000).toFixed(0)} us per request (median of rounds)`);
  console.log(`ratio apiFetch / plain fetch: ${ratio.toFixed(3)} (median of per-round ratios)`);
} finally {
  await browser.close();
  await probe.close();
  await platform.close();
}
