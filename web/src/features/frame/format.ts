// Small texts of the frame: badges and the conversation list's times.

/** A badge's text: the count, or "<cap>+" above the cap. */
export function badgeText(count: number, cap: 9 | 99): string {
  return count > cap ? `${cap}+` : String(count);
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "now", "5m", "3h", "2d", then the US-English short date ("Jan 5"). */
export function relativeTime(at: string | number | Date, now: number): string {
  const time = new Date(at).getTime();
  if (!Number.isFinite(time)) return '';
  const age = Math.max(0, now - time);
  if (age < MINUTE) return 'now';
  if (age < HOUR) return `${Math.floor(age / MINUTE)}m`;
  if (age < DAY) return `${Math.floor(age / HOUR)}h`;
  if (age < 7 * DAY) return `${Math.floor(age / DAY)}d`;
  return new Date(time).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

/** The document title: the unread total in brackets before the product name. */
export function documentTitle(unreadTotal: number): string {
  return unreadTotal > 0 ? `(${unreadTotal}) Vornel` : 'Vornel';
}
