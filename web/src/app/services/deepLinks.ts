// vornel:// links the shell was opened with, or that a later launch handed over, as routes.
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { invoke, isDesktopShell, listen, type UnlistenFn } from '../../lib/bridge';
import { createLogger } from '../../lib/logger';
import { isSafeId } from '../../lib/paths';

const logger = createLogger('DeepLink');

const NEW_URL_EVENT = 'deep-link://new-url';

// For the page's life only: a reload handles the opening link again.
const handled = new Set<string>();

/** The route a parsed link opens; "/" for what it cannot name. */
export function deepLinkRoute(url: URL): string {
  const host = url.host;
  const segments = url.pathname.split('/').filter((segment) => segment !== '');
  const [s0, s1] = segments;
  const used = host === 'channels' ? [s0, s1] : [s0];
  if (used.some((segment) => segment !== undefined && !isSafeId(segment))) {
    logger.warn('Unsafe deep-link segment in', url.href);
    return '/';
  }
  switch (host) {
    case 'invite':
    case 'profile':
    case 'dm':
      return s0 ? `/${host}/${s0}` : '/';
    case 'channels':
      if (s0 && s1) return `/servers/${s0}/channels/${s1}`;
      return s0 ? `/servers/${s0}` : '/';
    default:
      logger.warn(`Unknown deep-link host: ${host}`);
      return '/';
  }
}

/** Handles the first link of a delivery once per page life; answers the route it opened. */
export function handleDeepLinks(urls: unknown, navigate: (route: string) => void): string | null {
  if (!Array.isArray(urls) || urls.length === 0) return null;
  const text: unknown = urls[0];
  if (typeof text !== 'string' || handled.has(text)) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch (error) {
    logger.error('Failed to parse deep-link URL:', text, error);
    return null;
  }
  const route = deepLinkRoute(url);
  handled.add(text);
  logger.info(`Deep link → ${route}`);
  navigate(route);
  return route;
}

/** Mounted once by the root view; does nothing outside the shell. */
export function useDeepLinks(): void {
  const navigate = useNavigate();
  // The router may hand a new navigate after each move; the subscription stays the same.
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  useEffect(() => {
    if (!isDesktopShell) return;
    let live = true;
    let unlisten: UnlistenFn | null = null;
    const open = (urls: unknown) => {
      if (live) handleDeepLinks(urls, (route) => void navigateRef.current(route));
    };
    void (async () => {
      try {
        open(await invoke<unknown>('plugin:deep-link|get_current'));
        const stop = await listen<unknown>(NEW_URL_EVENT, (event) => open(event.payload));
        if (live) unlisten = stop;
        else await stop();
      } catch (error) {
        logger.error('Deep-link init failed:', error);
      }
    })();
    return () => {
      live = false;
      void unlisten?.();
    };
  }, []);
}
