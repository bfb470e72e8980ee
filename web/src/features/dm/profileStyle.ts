// What of another user's profile may reach CSS or an address: validated colours only, set as
// single style properties, and game-icon addresses built only from digits and hex.
import { isSafeColor } from '../../lib/colors';
import { isSafeUrl } from '../../lib/safeUrl';

const APP_ID = /^\d{1,32}$/;
const ICON_HASH = /^[0-9a-f]{32}$/i;

export function gameIconUrl(base: string, appId: unknown, iconHash: unknown): string | null {
  if (typeof appId !== 'string' || typeof iconHash !== 'string') return null;
  if (!APP_ID.test(appId) || !ICON_HASH.test(iconHash)) return null;
  return `${base}/api/game-icon/${appId}/${iconHash}`;
}

/** Whole hours and minutes from a start time to `to` (ms); null without a readable start. */
export function timeSpan(from: unknown, to: number): { total: number; hours: number; minutes: number } | null {
  const at = typeof from === 'string' ? Date.parse(from) : Number.NaN;
  if (Number.isNaN(at)) return null;
  const total = Math.max(0, Math.floor((to - at) / 60_000));
  return { total, hours: Math.floor(total / 60), minutes: total % 60 };
}

export interface ProfileColours {
  primaryColor?: string;
  secondaryColor?: string;
  accentColor?: string;
  bannerUrl?: string;
}

const colour = (value: unknown) => (isSafeColor(value) ? value.trim() : null);

export function panelBackground(profile: ProfileColours): string | null {
  const secondary = colour(profile.secondaryColor);
  if (secondary) return `color-mix(in srgb, ${secondary} 35%, var(--theme-bg-base))`;
  const primary = colour(profile.primaryColor);
  return primary ? `color-mix(in srgb, ${primary} 20%, var(--theme-bg-base))` : null;
}

export function bannerStyle(profile: ProfileColours): { backgroundImage?: string; backgroundColor?: string } {
  if (profile.bannerUrl && isSafeUrl(profile.bannerUrl)) return { backgroundImage: `url(${JSON.stringify(profile.bannerUrl)})` };
  const primary = colour(profile.primaryColor);
  const secondary = colour(profile.secondaryColor);
  if (primary && secondary) return { backgroundImage: `linear-gradient(135deg, ${primary} 0%, ${secondary} 100%)` };
  if (primary) return { backgroundColor: primary };
  const accent = colour(profile.accentColor) ?? 'var(--theme-accent)';
  return { backgroundImage: `linear-gradient(${accent}, var(--theme-bg-base))` };
}

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

export function birthdayText(value: string): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return null;
  const month = MONTHS[Number(match[2]) - 1];
  if (!month) return null;
  const day = Number(match[3]);
  return Number(match[1]) === 0 ? `${month} ${day}` : `${month} ${day}, ${Number(match[1])}`;
}

export function lastSeenText(lastSeen: string, now: number): string {
  if (!lastSeen) return 'Unknown';
  const at = Date.parse(lastSeen);
  if (Number.isNaN(at)) return 'Unknown';
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return 'Just now';
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return new Date(at).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}
