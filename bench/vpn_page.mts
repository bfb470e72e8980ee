// The VPN page in Chromium with the shell's tunnel commands faked (e2e/lib/fakeTunnel.ts) against
// the local platform server's VPN service:
// - connect: from pressing Connect to "You're protected"; the fake tunnel tool answers at once, so
//   what is left is the page and store's own work plus the service's requests, which the page's
//   resource timing gives and which are taken off;
// - latency: one pass over 20 regions, from the rows' arrival to the last latency shown, against
//   the sum of the probes' own times (each fake ping takes its region's round trip) and the longest
//   probe, the least a concurrent pass can take.
//
//   testserver/node_modules/.bin/tsx bench/vpn_page.mts            (full run; needs web/dist)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/vpn_page.mts  (two rounds, for CI)
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { pointGatewayAt, seedStoredSession } from '../e2e/lib/app';
import { installFakeTunnel } from '../e2e/lib/fakeTunnel';
import { control } from '../e2e/lib/platform';
import { startPlatformServer } from '../testserver/src/server';
import { startStaticServer } from '../testserver/src/staticServer';
import { installFakeBridge } from '../web/src/lib/testing/fakeBridge';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = smoke ? 2 : 15;
const REGION_COUNT = 20;

const regions = Array.from({ length: REGION_COUNT }, (_, i) => ({
  region: `Region ${String(i + 1).padStart(2, '0')}`,
  country_code: 'DE',
  flag: '',
  distance_km: 100 * (i + 1),
  load_pct: (i * 7) % 100,
  gateways: [{ host: `127.0.0.${i + 11}` }],
}));
// Round trips of 8 to 65 ms, spread so that the order differs from the service's.
const pings = Object.fromEntries(regions.map((_, i) => [`127.0.0.${i + 11}`, 8 + ((i * 37) % 58)]));

const web = await startStaticServer(resolve(top, 'web/dist'));
const platform = await startPlatformServer({ port: 0, webClientUrl: web.url });
const browser = await chromium.launch(chromiumLaunchOptions());

interface Pass {
  pageMs: number;
  probeSumMs: number;
  probeMaxMs: number;
}

interface Connect {
  totalMs: number;
  requestsMs: number;
}

try {
  await control(platform, 'vpn/regions', 'POST', { regions, callerCountry: 'DE' });
  const context = await browser.newContext({ baseURL: web.url });
  await pointGatewayAt(context as never, () => platform);
  const page = await context.newPage();
  // tsx keeps function names by wrapping them in __name, which the page does not have.
  await page.addInitScript('window.__name = (fn) => fn');
  await page.addInitScript(installFakeBridge, {});
  await page.addInitScript(installFakeTunnel, { pings });
  await seedStoredSession(page as never, platform, web.url);

  const passes: Pass[] = [];
  const connects: Connect[] = [];
  // Round 0 warms the page's chunks and the service's device; it is not kept.
  for (let round = 0; round <= ROUNDS; round++) {
    await page.goto(`${web.url}/vpn`);
    const pass: Pass = await page.evaluate(
      (count) =>
        new Promise<Pass>((done) => {
          let started = 0;
          const check = () => {
            const rows = document.querySelectorAll('[data-region]');
            if (rows.length < count) return;
            if (started === 0) started = performance.now();
            if (document.querySelector('[data-region] .vpn-latency.is-measuring')) return;
            observer.disconnect();
            const probes = window.__FAKE_TUNNEL__!.probes;
            done({
              pageMs: performance.now() - started,
              probeSumMs: probes.reduce((sum, probe) => sum + probe.ms, 0),
              probeMaxMs: Math.max(...probes.map((probe) => probe.ms)),
            });
          };
          const observer = new MutationObserver(check);
          observer.observe(document.body, { childList: true, subtree: true, attributes: true });
          check();
        }),
      REGION_COUNT,
    );

    const connect: Connect = await page.evaluate(
      () =>
        new Promise<Connect>((done) => {
          const button = document.querySelector<HTMLButtonElement>('[data-testid="vpn-main"]')!;
          performance.clearResourceTimings();
          let started = 0;
          const observer = new MutationObserver(() => {
            const status = document.querySelector('.vpn-status');
            if (status?.textContent !== "You're protected") return;
            const totalMs = performance.now() - started;
            observer.disconnect();
            const requestsMs = performance
              .getEntriesByType('resource')
              .filter((entry) => entry.name.includes('/vpn/api/v1/') && entry.startTime >= started)
              .reduce((sum, entry) => sum + entry.duration, 0);
            done({ totalMs, requestsMs });
          });
          observer.observe(document.body, { childList: true, subtree: true, characterData: true });
          started = performance.now();
          button.click();
        }),
    );
    await page.getByTestId('vpn-main').click();
    await page.getByText('Not connected').waitFor();
    if (round > 0) {
      passes.push(pass);
      connects.push(connect);
    }
  }

  const pageMs = median(passes.map((p) => p.pageMs));
  const sumMs = median(passes.map((p) => p.probeSumMs));
  const maxMs = median(passes.map((p) => p.probeMaxMs));
  const total = median(connects.map((c) => c.totalMs));
  const requests = median(connects.map((c) => c.requestsMs));
  const own = median(connects.map((c) => c.totalMs - c.requestsMs));
  console.log(`rounds: ${ROUNDS}, ${REGION_COUNT} regions of one gateway each, fake pings of 8 to 65 ms (medians of rounds)`);
  console.log(`latency pass, page      : ${pageMs.toFixed(1)} ms from the rows' arrival to the last latency shown`);
  console.log(`latency pass, probes    : ${sumMs.toFixed(1)} ms summed, ${maxMs.toFixed(1)} ms the longest`);
  console.log(`ratio page / probes summed: ${(pageMs / sumMs).toFixed(3)}; page over the longest probe: ${(pageMs - maxMs).toFixed(1)} ms`);
  console.log(`connect, press to "You're protected": ${total.toFixed(1)} ms`);
  console.log(`connect, VPN service requests     : ${requests.toFixed(1)} ms (resource timing)`);
  console.log(`connect, the page's own cost      : ${own.toFixed(1)} ms (median of per-round differences)`);
  console.log(`ratio press-to-protected / service requests: ${(total / Math.max(requests, 0.001)).toFixed(3)}`);
} finally {
  await browser.close();
  await platform.close();
  await web.close();
}
