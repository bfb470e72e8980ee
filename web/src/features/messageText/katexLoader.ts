// KaTeX, its style sheet and its main fonts, loaded on the first expression and kept. The fonts are
// awaited before the first render so the rendered expression does not change size afterwards.
import type { KatexOptions } from 'katex';

type Render = (source: string, display: boolean) => string;

/** Longer sources are not handed to KaTeX: the page thread stays free. */
export const MAX_MATH_SOURCE = 2000;

// trust stays off (no \href, \url, \htmlData, \includegraphics); size and macro expansion capped.
const OPTIONS: KatexOptions = {
  throwOnError: false,
  strict: 'ignore',
  trust: false,
  maxSize: 20,
  maxExpand: 200,
};

const FONTS = ['1em KaTeX_Main', 'italic 1em KaTeX_Math', '1em KaTeX_Size1', '1em KaTeX_AMS'];

let loading: Promise<Render> | null = null;
let loaded: Render | null = null;

async function waitForFonts(): Promise<void> {
  if (typeof document === 'undefined' || !('fonts' in document)) return;
  await Promise.all(FONTS.map((font) => document.fonts.load(font).catch(() => [])));
}

async function load(): Promise<Render> {
  const [katex, purify] = await Promise.all([
    import('katex').then((module) => module.default),
    import('dompurify').then((module) => module.default),
    import('katex/dist/katex.min.css'),
  ]);
  await waitForFonts();
  return (source, display) =>
    purify.sanitize(katex.renderToString(source, { ...OPTIONS, displayMode: display }));
}

/** The renderer once KaTeX is here; null before. */
export function katexReady(): Render | null {
  return loaded;
}

export function loadKatex(): Promise<Render> {
  loading ??= load().then(
    (render) => (loaded = render),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}
