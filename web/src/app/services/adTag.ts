// The advertising tag: off without an account, never inside the desktop shell, and it only ever
// sees a path (no query string, no fragment), and nothing at all for sign-in and OAuth pages.
import { isDesktopShell } from '../../lib/bridge';
import { config } from '../../lib/config';

const PRIVATE_PATHS = [/^\/login\b/, /^\/register\b/, /^\/forgot-password\b/, /^\/reset-password\b/, /^\/verify-email\b/, /^\/oauth2\//];

type Queue = unknown[];
declare global {
  interface Window {
    dataLayer?: Queue;
  }
}

export function adTagEnabled(): boolean {
  return config.adAccount !== '' && config.adTagUrl !== '' && !isDesktopShell;
}

export function loadAdTag(): void {
  if (!adTagEnabled() || document.getElementById('ad-tag')) return;
  window.dataLayer ??= [];
  window.dataLayer.push(['config', config.adAccount, { send_page_view: false }]);
  const script = document.createElement('script');
  script.id = 'ad-tag';
  script.async = true;
  script.src = `${config.adTagUrl}?id=${encodeURIComponent(config.adAccount)}`;
  document.head.append(script);
}

/** The path the tag may see, or null when this page must not be reported. */
export function reportablePath(pathname: string): string | null {
  return PRIVATE_PATHS.some((pattern) => pattern.test(pathname)) ? null : pathname;
}

export function reportPageView(pathname: string): void {
  if (!adTagEnabled()) return;
  const path = reportablePath(pathname);
  if (path !== null) window.dataLayer?.push(['event', 'page_view', { page_path: path }]);
}
