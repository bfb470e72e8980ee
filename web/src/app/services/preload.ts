// Asset preloading: each address at most once, failures logged and ignored.
import { createLogger } from '../../lib/logger';
import { PAGE_LOADERS, type PageName } from '../pages';

const logger = createLogger('preloadManager');

export type PreloadKind = 'image' | 'script' | 'style' | 'font';
export type FetchPriority = 'high' | 'low' | 'auto';

// The client ships its logo as PNG only.
export const CRITICAL_RESOURCES: readonly string[] = ['/images/logo.png'];

// Pages by name, loaded through the route table's own loaders so preloading fetches the same chunk.
const ROUTE_PRELOADS: Record<string, readonly PageName[]> = {
  '/login': ['Dashboard'],
  '/register': ['Dashboard'],
  '/dashboard': ['Settings', 'Server'],
};

const done = new Set<string>();

function preloadLink(href: string, kind: PreloadKind, priority: FetchPriority): void {
  if (done.has(href)) return;
  done.add(href);
  try {
    const link = document.createElement('link');
    link.href = href;
    link.setAttribute('fetchpriority', priority);
    if (kind === 'script') {
      link.rel = 'modulepreload';
    } else {
      link.rel = 'preload';
      link.as = kind;
      if (kind === 'font') {
        link.type = 'font/woff2';
        link.crossOrigin = 'anonymous';
      }
    }
    link.onload = () => {
      if (kind === 'style') link.rel = 'stylesheet';
      if (kind === 'font') addFontFace(href);
    };
    link.onerror = () => logger.warn('Preload failed:', href);
    document.head.append(link);
  } catch (error) {
    logger.warn('Preload failed:', href, error);
  }
}

function addFontFace(href: string): void {
  const family = href.split('/').pop()!.replace(/\.woff2$/, '');
  const face = new FontFace(family, `url(${JSON.stringify(href)}) format("woff2")`, { display: 'swap' });
  document.fonts.add(face);
  face.load().catch((error: unknown) => logger.warn('Font failed:', href, error));
}

export const preloadManager = {
  preload: preloadLink,
  preloadCriticalAssets(): void {
    for (const href of CRITICAL_RESOURCES) preloadLink(href, 'image', 'high');
  },
  /** Server icons and the like, at low priority. */
  preloadUserAssets(urls: readonly string[]): void {
    for (const href of urls) if (href) preloadLink(href, 'image', 'low');
  },
  preloadRouteComponents(pathname: string): void {
    for (const name of ROUTE_PRELOADS[pathname] ?? []) {
      const load = PAGE_LOADERS[name];
      if (!load || done.has(`route:${name}`)) continue;
      done.add(`route:${name}`);
      load().catch((error: unknown) => logger.warn('Route preload failed:', name, error));
    }
  },
};

export function initializeCriticalPreloading(): void {
  preloadManager.preloadCriticalAssets();
  preloadManager.preloadRouteComponents(window.location.pathname);
}
