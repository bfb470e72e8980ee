// The persisted half of the session: the rotating refresh token and the session id in
// localStorage, and a marker cookie that only says "this browser has a session" (never a token).
import { config } from '../../lib/config';
import { createLogger } from '../../lib/logger';

const logger = createLogger('AuthStorage');

export const REFRESH_TOKEN_KEY = 'vornel_refresh_token';
export const SESSION_ID_KEY = 'vornel_session_id';
export const MARKER_COOKIE = 'vornel_jwt';
const MARKER_MAX_AGE_S = 30 * 24 * 3600;

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function getRefreshToken(): string | null {
  return read(REFRESH_TOKEN_KEY);
}

export function getSessionId(): string | null {
  return read(SESSION_ID_KEY);
}

function hostUnderDomain(host: string, domain: string): boolean {
  const h = host.toLowerCase();
  const d = domain.toLowerCase().replace(/^\./, '');
  return d !== '' && (h === d || h.endsWith(`.${d}`));
}

/** The Set-Cookie text of the marker for a page at `location`. */
export function markerCookie(
  value: string,
  maxAgeSeconds: number,
  location: { protocol: string; hostname: string },
  webDomain: string = config.webDomain,
): string {
  const parts = [`${MARKER_COOKIE}=${value}`, 'Path=/', 'SameSite=Lax', `Max-Age=${maxAgeSeconds}`];
  if (location.protocol === 'https:') parts.push('Secure');
  if (hostUnderDomain(location.hostname, webDomain)) parts.push(`Domain=${webDomain}`);
  return parts.join('; ');
}

function writeMarker(value: string, maxAgeSeconds: number): void {
  try {
    document.cookie = markerCookie(value, maxAgeSeconds, window.location);
  } catch (error) {
    logger.warn('Failed to write the session marker cookie:', error);
  }
}

export function storeSession(refreshToken: string, sessionId?: string | null): void {
  try {
    localStorage.setItem(REFRESH_TOKEN_KEY, refreshToken);
    if (sessionId) localStorage.setItem(SESSION_ID_KEY, sessionId);
  } catch (error) {
    logger.error('Failed to persist refresh token:', error);
  }
  writeMarker('1', MARKER_MAX_AGE_S);
}

export function clearSession(): void {
  try {
    localStorage.removeItem(REFRESH_TOKEN_KEY);
    localStorage.removeItem(SESSION_ID_KEY);
  } catch (error) {
    logger.error('Failed to clear the stored session:', error);
  }
  writeMarker('', 0);
}
