// computePermissions on the page thread of Chromium for a member with 50 roles, in a channel with
// 200 overwrites, against the same BigInt folds written bare (the baseline).
//
//   testserver/node_modules/.bin/tsx bench/permissions.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/permissions.mts  (a few calls, for CI)
//
// Needs `scripts/setup` (npm installs) and Debian's chromium on PATH.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import ts from '../testserver/node_modules/typescript/lib/typescript.js';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = smoke ? 2 : 15;
const PER_ROUND = smoke ? 50 : 2000;

// The permission module imports only the input guards, which import nothing: both run in the
// page as plain JavaScript, the guards first and the import dropped.
const transpiled = (path: string) =>
  ts.transpileModule(readFileSync(resolve(top, path), 'utf8'), {
    compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext },
  }).outputText;
const outputText = [
  transpiled('web/src/lib/guards.ts'),
  transpiled('web/src/lib/permissions/permissions.ts').replace(/^import .* from '\.\.\/guards';$/m, ''),
].join('\n');

// The baseline: the same BigInt folds over role sets resolved in advance, with none of the
// owner, admin and lookup steps. It is compiled in the page like the module itself.
const BARE_FOLD = `
function bareFold(roleSets, held, overwrites, userId) {
  let set = 156818961153n;
  for (const value of roleSets) set |= value;
  for (const o of overwrites) {
    if (o.type === 'role' && held.has(o.targetId)) set = (set & ~o.deny) | o.allow;
  }
  for (const o of overwrites) {
    if (o.type !== 'role' && o.targetId === userId) set = (set & ~o.deny) | o.allow;
  }
  return set;
}`;

const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><title>permissions</title>');
  await page.addScriptTag({
    type: 'module',
    content: [
      outputText,
      BARE_FOLD,
      'globalThis.permBench = { computePermissions, toPermissionSeed, bareFold };',
    ].join('\n'),
  });
  await page.waitForFunction(() => 'permBench' in window);

  // No named helpers inside: the runner's transform would wrap them in a function the page lacks.
  const rounds: { plainUs: number; computeUs: number; serverUs: number }[] = await page.evaluate(
    ({ rounds, perRound }) => {
      const bench = (window as unknown as { permBench: Record<string, CallableFunction> })
        .permBench;
      const userId = 'u-member';
      // Two bits per role, never ADMINISTRATOR (bit 7), which would end the computation at once.
      const bits = [0n, 1n, 2n, 4n, 5n, 6n, 8n, 9n, 11n, 12n, 31n, 32n, 35n, 38n, 40n];
      const roles = Array.from({ length: 60 }, (_, i) => ({
        id: `r${i}`,
        permissions: String((1n << bits[i % 15]!) + (1n << bits[(i + 7) % 15]!)),
      }));
      const myRoleIds = roles.slice(0, 50).map((role) => role.id);
      // 150 role overwrites (every third for a role the member lacks), 50 member overwrites.
      const overwrites = Array.from({ length: 200 }, (_, i) =>
        i < 150
          ? {
              type: 'role',
              targetId: `r${i % 60}`,
              allow: String(1n << bits[i % 15]!),
              deny: '256',
            }
          : { type: 'member', targetId: i % 2 ? userId : 'u-other', allow: '256', deny: '0' },
      );
      const seed = bench.toPermissionSeed({
        ownerId: 'u-owner',
        roles,
        myRoleIds,
        channelOverwrites: { c1: overwrites },
      }) as {
        roles: { id: string; permissions: bigint }[];
        channelOverwrites: {
          c1: { type: string; targetId: string; allow: bigint; deny: bigint }[];
        };
      };
      const held = new Set([...myRoleIds, '@everyone']);
      const mine = seed.roles.filter((role) => held.has(role.id)).map((role) => role.permissions);
      const list = seed.channelOverwrites.c1;
      const expected = bench.computePermissions(seed, userId, 'c1');
      if (bench.bareFold(mine, held, list, userId) !== expected) {
        throw new Error('the baseline computes a different set');
      }
      let sink = 0n;
      const out: { plainUs: number; computeUs: number; serverUs: number }[] = [];
      for (let r = 0; r <= rounds; r++) {
        let started = performance.now();
        for (let n = 0; n < perRound; n++) sink ^= bench.bareFold(mine, held, list, userId);
        const plainUs = ((performance.now() - started) * 1000) / perRound;
        started = performance.now();
        for (let n = 0; n < perRound; n++) sink ^= bench.computePermissions(seed, userId, 'c1');
        const computeUs = ((performance.now() - started) * 1000) / perRound;
        started = performance.now();
        for (let n = 0; n < perRound; n++) sink ^= bench.computePermissions(seed, userId);
        const serverUs = ((performance.now() - started) * 1000) / perRound;
        if (r > 0) out.push({ plainUs, computeUs, serverUs });
      }
      if (sink === -1n) throw new Error('unreachable');
      return out;
    },
    { rounds: ROUNDS, perRound: PER_ROUND },
  );

  const plain = median(rounds.map((r) => r.plainUs));
  const compute = median(rounds.map((r) => r.computeUs));
  const server = median(rounds.map((r) => r.serverUs));
  const ratio = median(rounds.map((r) => r.computeUs / r.plainUs));
  console.log(`member with 50 roles (60 in the seed), channel with 200 overwrites`);
  console.log(`calls: ${ROUNDS} rounds x ${PER_ROUND} per variant, page thread of Chromium`);
  console.log(`computePermissions, channel : ${compute.toFixed(2)} us per call (median of rounds)`);
  console.log(`computePermissions, server  : ${server.toFixed(2)} us per call (median of rounds)`);
  console.log(`bare folds, channel         : ${plain.toFixed(2)} us per call (median of rounds)`);
  console.log(
    `ratio computePermissions / bare folds: ${ratio.toFixed(3)} (median of per-round ratios)`,
  );
} finally {
  await browser.close();
}
