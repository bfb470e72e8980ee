// The external-link guard: which links open normally and which go through the warning dialog.
import { proxy } from 'valtio';
import { config } from './config';
import { createLogger } from './logger';
import { STORAGE_KEYS } from './storageKeys';

const logger = createLogger('externalLinks');

/** The platform's own web domain and loopback; exact hosts and their subdomains. */
export const BUILT_IN_TRUSTED_HOSTS: readonly string[] = [config.webDomain.toLowerCase(), 'localhost'];

/** Schemes that hand the link to a mail program or to the desktop client itself. */
const HANDOFF_SCHEMES = new Set(['mailto:', 'vornel:']);

export const externalLinkState = proxy<{ isOpen: boolean; url: string; domain: string }>({
  isOpen: false,
  url: '',
  domain: '',
});

export function getTrustedDomains(): string[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(STORAGE_KEYS.trustedDomains) ?? '[]');
    return Array.isArray(stored) ? stored.filter((h): h is string => typeof h === 'string') : [];
  } catch {
    return [];
  }
}

export function trustDomain(host: string): void {
  const lower = host.toLowerCase();
  const trusted = getTrustedDomains();
  if (trusted.includes(lower)) return;
  try {
    localStorage.setItem(STORAGE_KEYS.trustedDomains, JSON.stringify([...trusted, lower]));
  } catch (error) {
    logger.warn('Could not store the trusted domain:', error);
  }
}

/** Exact host or a subdomain of it at a dot boundary; never a bare substring. */
export function hostMatches(host: string, trusted: string): boolean {
  return trusted !== '' && (host === trusted || host.endsWith(`.${trusted}`));
}

export type LinkVerdict = 'open' | 'warn' | 'refuse';

// Compared by scheme and host: URL.origin is "null" for the shell's own scheme.
function sameOrigin(a: URL, b: URL): boolean {
  return a.protocol === b.protocol && a.host === b.host;
}

export function classifyLink(url: string, origin = window.location.href): LinkVerdict {
  let parsed: URL;
  let base: URL;
  try {
    base = new URL(origin);
    parsed = new URL(url, base);
  } catch {
    return 'refuse';
  }
  if (sameOrigin(parsed, base)) return 'open';
  if (HANDOFF_SCHEMES.has(parsed.protocol)) return 'open';
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return 'refuse';
  const host = parsed.hostname.toLowerCase();
  const trusted = [...BUILT_IN_TRUSTED_HOSTS, ...getTrustedDomains()];
  return trusted.some((entry) => hostMatches(host, entry)) ? 'open' : 'warn';
}

/**
 * True when the caller may open the link itself. An untrusted web address opens the warning
 * dialog; any other scheme (javascript:, data:, file:, …) or an unparseable address is refused.
 */
export function checkExternalLink(url: string): boolean {
  const verdict = classifyLink(url);
  if (verdict === 'open') return true;
  if (verdict === 'warn') {
    const parsed = new URL(url, window.location.href);
    Object.assign(externalLinkState, { isOpen: true, url: parsed.href, domain: parsed.hostname.toLowerCase() });
  } else {
    logger.warn('Refused a link with an unsafe address');
  }
  return false;
}

export function closeExternalLink(): void {
  Object.assign(externalLinkState, { isOpen: false, url: '', domain: '' });
}

export function openExternally(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}
