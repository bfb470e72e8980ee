import { expect, test } from '../lib/fixtures';
import { openProbe, probeCalls } from '../lib/probe';

const call = probeCalls('markdownProbe');
const run = (what: string) => `window.hostileRan('${what}')`;
const js = (what: string) => `javascript:${run(what)}`;

// Every Markdown form an address can take, with every unsafe scheme, and the HTML and math
// payloads that try to run script or smuggle an address into an attribute.
const SCHEMES = [
  (what: string) => js(what),
  (what: string) => `JaVaScRiPt:${run(what)}`,
  (what: string) => `java&#x73;cript:${run(what)}`,
  (what: string) => `java\\script:${run(what)}`,
  () => 'data:text/html;base64,PHNjcmlwdD53aW5kb3cuaG9zdGlsZVJhbignZGF0YScpPC9zY3JpcHQ+',
  () => 'data:image/svg+xml,<svg onload="alert(1)">',
  () => 'vbscript:msgbox(1)',
];
const ADDRESS_FORMS = SCHEMES.flatMap((scheme, index) => {
  const address = scheme(`form-${index}`);
  return [
    `[inline](${address})`,
    `[angle](<${address}>)`,
    `[titled](${address} "title")`,
    `[ref][r${index}]\n\n[r${index}]: ${address}`,
    `<${address}>`,
    `![image](${address})`,
    `![ref image][i${index}]\n\n[i${index}]: ${address}`,
    `[![nested](${address})](${address})`,
    `||[in a spoiler](${address})||`,
  ];
});

const HOSTILE = [
  `<script>${run('script')}</script>`,
  `<img src=x onerror="${run('img')}">`,
  `<a href="${js('html-a')}">html link</a>`,
  `<svg onload="${run('svg')}"><script>${run('svg-script')}</script></svg>`,
  `<svg><a xlink:href="${js('svg-a')}"><text>x</text></a></svg>`,
  `<iframe src="${js('iframe')}"></iframe>`,
  `<details open ontoggle="${run('details')}">x</details>`,
  '[x](https://example.org/" onclick="alert(1))',
  `![x](https://example.org/a.png" onerror="${run('img-attr')})`,
  '```js" onmouseover="alert(1)\ncode\n```',
  '```__proto__\nx\n```',
  `$\\href{${js('katex-href')}}{click}$`,
  `$\\url{${js('katex-url')}}$`,
  '$\\htmlData{foo=bar, onclick=alert(1)}{x}$',
  '$\\htmlClass{x}{y}$ $\\htmlStyle{background:url(javascript:alert(1))}{z}$ $\\htmlId{a}{b}$',
  '$\\includegraphics[height=1em]{https://example.org/a.png}$',
  '$$\\def\\a{\\a\\a}\\a$$',
  '$$\\rule{100000em}{100000em}$$',
  `$$${'x^{'.repeat(400)}x${'}'.repeat(400)}$$`,
  `$$${'\\frac{1}{'.repeat(300)}1${'}'.repeat(300)}$$`,
  `$${'\\sqrt{'.repeat(1500)}x${'}'.repeat(1500)}$`,
  `$$\\begin{matrix}${Array.from({ length: 60 }, () => Array(60).fill('x').join('&')).join('\\\\')}\\end{matrix}$$`,
  `%%SPOILER%%<img src=x onerror="${run('forged')}">%%/SPOILER%%`,
  `\uE0000\uE001 \uE004\u00B7<script>${run('sentinel')}</script>\u00B7\uE005`,
  `%%EMOJI%%x%%${js('forged-emoji')}%%a%%/EMOJI%% <:x:1" onerror="alert(1)>`,
  `<t:1" onmouseover="alert(1):R> <@&aaaaaaaaaaaaaaaa" style="background:url(x)>`,
  `${'> '.repeat(3000)}deep quote`,
  `${'- '.repeat(2000)}deep list`,
  `${'a.'.repeat(3000)}@`,
  ...ADDRESS_FORMS,
];

test.beforeEach(async ({ page, probes }) => {
  await openProbe(page, probes, 'markdownProbe');
});

test('a hostile corpus runs no script, puts no unsafe address in an attribute and leaves the page responsive', async ({ page }) => {
  const dialogs: string[] = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  await call(page, 'show', HOSTILE);
  await expect.poll(() => call(page, 'settled')).toBe(true);

  // The page thread still runs its timer: a blocked thread would never get there.
  const before = await call(page, 'ticks');
  await expect.poll(() => call(page, 'ticks')).toBeGreaterThan(before + 5);

  // Hover and click everything a payload could hang a handler on.
  for (const target of await page.locator('#messages a, #messages img, #messages [role="button"]').all()) {
    await target.hover({ trial: false, timeout: 2000 }).catch(() => undefined);
  }
  expect(await call(page, 'unsafeAttributes')).toEqual([]);
  expect(await call(page, 'hostileRuns')).toEqual([]);
  expect(dialogs).toEqual([]);

  // The texts themselves are still there to read.
  await expect(page.getByText('html link', { exact: false })).toBeVisible();
  await expect(page.getByText('%%SPOILER%%', { exact: false })).toBeVisible();
});

test('math and code load their fonts and grammars from the page’s own origin', async ({ page, probes }) => {
  const elsewhere: string[] = [];
  const types = new Map<string, string>();
  page.on('request', (request) => {
    if (!request.url().startsWith(probes.url)) elsewhere.push(request.url());
  });
  page.on('response', (response) => {
    const name = new URL(response.url()).pathname.split('/').pop() ?? '';
    types.set(name, response.headers()['content-type'] ?? '');
  });
  await call(page, 'show', ['$$\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}$$', '```python\nprint("hi")\n```', '||hidden||']);
  await expect.poll(() => call(page, 'settled')).toBe(true);
  await expect.poll(() => call(page, 'loadedFonts')).toContain('KaTeX_Main');
  await expect(page.locator('.katex-display')).toBeVisible();
  await expect(page.locator('pre .token').first()).toBeVisible();
  expect(elsewhere).toEqual([]);
  const fonts = [...types].filter(([name]) => name.startsWith('KaTeX_') && name.endsWith('.woff2'));
  expect(fonts.length).toBeGreaterThan(0);
  for (const [, type] of fonts) expect(type).toContain('font/woff2');
  const grammar = [...types].find(([name]) => name.startsWith('python') && name.endsWith('.js'));
  expect(grammar?.[1]).toContain('javascript');
});

test('math and code keep their place when KaTeX and the grammar arrive', async ({ page }) => {
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route(/\/assets\/(katex|python)-[^/]*\.js$/, async (route) => {
    await held;
    await route.continue();
  });
  await call(page, 'show', ['above\n$$x^2 + y^2 = z^2$$\nbelow', 'inline $x^2$ math', '```python\nx = 1\n```']);
  const layout = () =>
    page.locator('#messages article').evaluateAll((articles) => articles.map((a) => a.getBoundingClientRect().height));
  await expect(page.locator('[data-math="pending"]')).toHaveCount(2);
  const before = await layout();
  release();
  await expect.poll(() => call(page, 'settled')).toBe(true);
  await expect(page.locator('[data-math="rendered"]')).toHaveCount(2);
  await expect(page.locator('pre .token').first()).toBeVisible();
  // Within half a pixel: the pending source's font is not KaTeX's, so its baseline may sit a
  // fraction of a pixel apart.
  const after = await layout();
  expect(after).toHaveLength(before.length);
  after.forEach((height, index) => expect(height).toBeCloseTo(before[index]!, 0));
});
