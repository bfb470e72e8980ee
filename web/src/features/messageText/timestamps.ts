// How a timestamp marker reads, by its style letter.
import { msg } from '@lingui/core/macro';
import type { I18n } from '@lingui/core';

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** How long ago, in words: minutes, hours or days, later the date. */
export function relativeTime(i18n: I18n, date: Date, now: number): string {
  const ago = now - date.getTime();
  if (ago < MINUTE) return i18n._(msg`just now`);
  if (ago < HOUR) {
    const count = Math.floor(ago / MINUTE);
    return count === 1 ? i18n._(msg`${count} minute ago`) : i18n._(msg`${count} minutes ago`);
  }
  if (ago < DAY) {
    const count = Math.floor(ago / HOUR);
    return count === 1 ? i18n._(msg`${count} hour ago`) : i18n._(msg`${count} hours ago`);
  }
  if (ago < 30 * DAY) {
    const count = Math.floor(ago / DAY);
    return count === 1 ? i18n._(msg`${count} day ago`) : i18n._(msg`${count} days ago`);
  }
  return date.toLocaleDateString();
}

/** The shown text and the tooltip of a timestamp; seconds since 1970. */
export function formatTimestamp(i18n: I18n, seconds: number, style: string, now: number): { text: string; title: string } {
  const date = new Date(seconds * SECOND);
  if (Number.isNaN(date.getTime())) {
    const invalid = i18n._(msg`Invalid Date`);
    return { text: invalid, title: invalid };
  }
  const shortTime: Intl.DateTimeFormatOptions = { hour: 'numeric', minute: '2-digit' };
  const longDate: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'long', day: 'numeric' };
  const texts: Record<string, () => string> = {
    t: () => date.toLocaleTimeString([], shortTime),
    T: () => date.toLocaleTimeString(),
    d: () => date.toLocaleDateString(),
    D: () => date.toLocaleDateString([], longDate),
    f: () => date.toLocaleString([], { ...longDate, ...shortTime }),
    F: () => date.toLocaleString([], { weekday: 'long', ...longDate, ...shortTime }),
  };
  const text = texts[style]?.() ?? relativeTime(i18n, date, now);
  return { text, title: date.toLocaleString() };
}
