// A test page for the message text renderer: a corpus of messages rendered as the message list
// renders them, the hostile payloads' reports, and a benchmark against plain react-markdown; never
// part of the web client.
import { I18nProvider } from '@lingui/react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import Markdown from 'react-markdown';
import { PrismAsyncLight } from 'react-syntax-highlighter';
import remarkBreaks from 'remark-breaks';
import remarkGfm from 'remark-gfm';
import { MarkdownRenderer } from '../../features/messageText';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import '../../app/app.css';
import type { MarkdownProbeReport } from './types';

const runs: string[] = [];
window.hostileRan = (what) => void runs.push(what);
for (const name of ['alert', 'confirm', 'prompt'] as const) {
  window[name] = ((message?: unknown) => void runs.push(`${name}:${String(message)}`)) as never;
}

let ticks = 0;
setInterval(() => (ticks += 1), 10);

const UNSAFE_ADDRESS = /^\s*(?:javascript|data|vbscript):/i;
const ADDRESS_ATTRIBUTES = new Set(['href', 'src', 'xlink:href', 'action', 'formaction', 'srcset', 'poster', 'background']);

function unsafeAttributes(): string[] {
  const found: string[] = [];
  for (const element of document.querySelectorAll('#messages *')) {
    if (element.tagName === 'SCRIPT' || element.tagName === 'IFRAME' || element.tagName === 'OBJECT') {
      found.push(`<${element.tagName.toLowerCase()}>`);
    }
    for (const attribute of element.attributes) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith('on')) found.push(`${element.tagName.toLowerCase()} ${name}`);
      else if (ADDRESS_ATTRIBUTES.has(name) && UNSAFE_ADDRESS.test(attribute.value)) {
        found.push(`${element.tagName.toLowerCase()} ${name}=${attribute.value.slice(0, 40)}`);
      }
      else if (name === 'style' && /url\s*\(|expression\s*\(/i.test(attribute.value)) {
        found.push(`${element.tagName.toLowerCase()} style=${attribute.value.slice(0, 40)}`);
      }
    }
  }
  return found;
}

function Messages({ contents }: { contents: string[] }) {
  return (
    <I18nProvider i18n={i18n}>
      <div id="messages">
        {contents.map((content, index) => (
          <article key={index} className="probe-message">
            <MarkdownRenderer content={content} />
          </article>
        ))}
      </div>
    </I18nProvider>
  );
}

function Plain({ contents }: { contents: string[] }) {
  return (
    <div>
      {contents.map((content, index) => (
        <div key={index} className="markdown-content">
          <Markdown remarkPlugins={[remarkGfm, remarkBreaks]}>{content}</Markdown>
        </div>
      ))}
    </div>
  );
}

let root: Root | null = null;

function mount(node: React.ReactNode): void {
  root ??= createRoot(document.getElementById('root')!);
  flushSync(() => root!.render(node));
}

function loadedFonts(): string[] {
  const families = [...document.fonts].filter((face) => face.status === 'loaded').map((face) => face.family.replace(/"/g, ''));
  return [...new Set(families.filter((family) => family.startsWith('KaTeX_')))].sort();
}

function settled(): boolean {
  const pendingMath = document.querySelector('#messages [data-math="pending"]');
  const highlighter = PrismAsyncLight as unknown as { isRegistered(name: string): boolean };
  const plainCode = [...document.querySelectorAll('#messages .md-code-block')].some((block) => {
    const grammar = block.getAttribute('data-grammar') ?? 'text';
    return grammar !== 'text' && !highlighter.isRegistered(grammar);
  });
  return !pendingMath && !plainCode;
}

async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((resolve) => setTimeout(resolve, 20));
}

/** Renders in a fresh, detached root so the timing covers rendering and commit only. */
function timeRender(node: React.ReactNode): number {
  const host = document.createElement('div');
  document.body.append(host);
  const fresh = createRoot(host);
  const start = performance.now();
  flushSync(() => fresh.render(node));
  const took = performance.now() - start;
  fresh.unmount();
  host.remove();
  return took;
}

window.markdownProbe = {
  ready: activateEnglish(),
  show: async (contents) => {
    mount(<Messages contents={contents} />);
  },
  settled,
  hostileRuns: () => [...runs],
  unsafeAttributes,
  ticks: () => ticks,
  loadedFonts,
  warm: async (contents) => {
    mount(<Messages contents={contents} />);
    await until(settled);
    mount(null);
  },
  bench: (contents) => {
    // Distinct texts each round, as a channel's messages are: the pre-pass cache does not answer.
    const salt = `${performance.now()}`;
    const salted = contents.map((content) => `${salt}\n\n${content}`);
    const rendererMs = timeRender(<Messages contents={salted} />);
    const plainMs = timeRender(<Plain contents={salted} />);
    return { rendererMs, plainMs };
  },
};

// Inside the shell nothing can reach into the page: with report=1 it renders code, math and a
// spoiler itself and prints what loaded.
const REPORT_CORPUS = ['$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$', '```python\nprint("hi")\n```', '||hidden||'];

// Scheme and host: the origin of the shell's own scheme may read "null".
const ownOrigin = `${window.location.protocol}//${window.location.host}`;

async function report(): Promise<void> {
  await window.markdownProbe!.ready;
  mount(<Messages contents={REPORT_CORPUS} />);
  await until(() => settled() && document.querySelector('#messages pre .token') !== null);
  await document.fonts.ready;
  const line: MarkdownProbeReport = {
    origin: ownOrigin,
    rendered: {
      math: document.querySelectorAll('#messages .katex').length,
      highlighted: document.querySelectorAll('#messages pre .token').length,
      spoilers: document.querySelectorAll('#messages .md-spoiler').length,
    },
    loadedFonts: loadedFonts(),
    foreign: performance
      .getEntriesByType('resource')
      .map((entry) => entry.name)
      .filter((name) => !name.startsWith(ownOrigin)),
  };
  console.log(`MARKDOWN-PROBE ${JSON.stringify(line)}`);
}

if (new URLSearchParams(window.location.search).get('report') === '1') void report();
