// Outside links (messages, profiles, embeds) are opened or rendered as links only when they pass here.

const WEB_PROTOCOLS = new Set(['http:', 'https:']);

export interface SafeUrlOptions {
  /** Also accept mailto: links. */
  allowMailto?: boolean;
}

/** The normalised address when it is an absolute http(s) (or, when allowed, mailto) URL; else null. */
export function safeUrl(value: string, options: SafeUrlOptions = {}): string | null {
  let url: URL;
  try {
    url = new URL(value.trim());
  } catch {
    return null;
  }
  if (WEB_PROTOCOLS.has(url.protocol)) return url.host ? url.href : null;
  if (options.allowMailto && url.protocol === 'mailto:') return url.href;
  return null;
}

export function isSafeUrl(value: string, options?: SafeUrlOptions): boolean {
  return safeUrl(value, options) !== null;
}
