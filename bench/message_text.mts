// Render throughput of the message text renderer: a fixed corpus of 1,000 realistic messages
// (plain chat, Markdown-heavy, code, math, mentions and channels) rendered in one commit on the
// page thread of Chromium, against plain react-markdown (remark-gfm, remark-breaks) on the same
// corpus in the same run. KaTeX and the grammars are loaded before the timed rounds.
//
//   testserver/node_modules/.bin/tsx bench/message_text.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/message_text.mts  (a short run, for CI)
//
// Builds the web client's test pages first; needs `scripts/setup` and Debian's chromium on PATH.
import { resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startStaticServer } from '../testserver/src/staticServer';
import type { MarkdownBenchFigures, MarkdownProbe } from '../web/src/probes/markdown/types';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const MESSAGES = smoke ? 100 : 1000;
const ROUNDS = smoke ? 1 : 7;

// A small fixed generator, so every run renders the same corpus.
function generator(seed: number) {
  let state = seed;
  const next = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  return { next, pick: <T,>(items: readonly T[]) => items[Math.floor(next() * items.length)]! };
}

const WORDS = 'the a build is green again see you after lunch I pushed fix for login page looks good thanks who is on call tonight can someone review my change it works on my machine ship it'.split(' ');
const ID = (n: number) => `user${String(n).padStart(16, '0')}`;

function corpus(count: number): string[] {
  const { next, pick } = generator(19);
  const sentence = (length: number) => Array.from({ length }, () => pick(WORDS)).join(' ');
  const kinds: (() => string)[] = [
    ...Array<() => string>(8).fill(() => sentence(4 + Math.floor(next() * 14))),
    () => `**${sentence(3)}** and _${sentence(2)}_ with ~~${sentence(2)}~~\n- ${sentence(4)}\n- [x] ${sentence(3)}\n> ${sentence(6)}`,
    () => `## ${sentence(3)}\n| name | state |\n| --- | --- |\n| ${pick(WORDS)} | ${pick(WORDS)} |\n| ${pick(WORDS)} | ${pick(WORDS)} |\nsee https://example.org/docs/${pick(WORDS)}#part and \`inline code\``,
    () => `${sentence(3)}:\n\`\`\`${pick(['ts', 'python', 'bash', 'json'])}\nconst total = items.reduce((sum, item) => sum + item.price, 0);\nif (total > 100) { console.log("big order", total); }\n\`\`\``,
    () => `${sentence(3)} $e^{i\\pi} + 1 = 0$ and\n$$\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}$$`,
    () => `<@${ID(Math.floor(next() * 50))}> ${sentence(5)} in #general, @here ||${sentence(2)}|| :fire: <t:1767225600:R>`,
    () => `> [!NOTE]\n> ${sentence(8)}\n-# ${sentence(4)} __${pick(WORDS)}__`,
  ];
  return Array.from({ length: count }, () => pick(kinds)());
}

buildTestPages();
const site = await startStaticServer(resolve(top, 'web/dist-probe'));
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const page = await browser.newPage();
  await page.goto(`${site.url}/markdown/`);
  await page.waitForFunction(() => 'markdownProbe' in window);
  await page.evaluate(() => (window as unknown as { markdownProbe: MarkdownProbe }).markdownProbe.ready);
  const messages = corpus(MESSAGES);
  await page.evaluate((texts) => (window as unknown as { markdownProbe: MarkdownProbe }).markdownProbe.warm(texts), messages);
  const runs: MarkdownBenchFigures[] = [];
  // The first round warms the code up.
  for (let r = 0; r <= ROUNDS; r++) {
    const figures = await page.evaluate(
      (texts) => (window as unknown as { markdownProbe: MarkdownProbe }).markdownProbe.bench(texts),
      messages,
    );
    if (r > 0) runs.push(figures);
  }
  const rendererMs = median(runs.map((run) => run.rendererMs));
  const plainMs = median(runs.map((run) => run.plainMs));
  const perSecond = (ms: number) => (MESSAGES / ms) * 1000;
  console.log(`${MESSAGES} messages, one commit each round, ${ROUNDS} rounds (median)`);
  console.log(`renderer       : ${perSecond(rendererMs).toFixed(0)} messages/s (${rendererMs.toFixed(1)} ms)`);
  console.log(`react-markdown : ${perSecond(plainMs).toFixed(0)} messages/s (${plainMs.toFixed(1)} ms)`);
  console.log(`ratio renderer / react-markdown (throughput) : ${(perSecond(rendererMs) / perSecond(plainMs)).toFixed(2)}`);
} finally {
  await browser.close();
  await site.close();
}
