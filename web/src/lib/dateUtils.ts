// Times and dates as the message views show them, after the user's time-format choice. An invalid
// time stamp never turns into "now": it gives an empty text (or "Unknown Date") and a log line,
// and days are the user's local calendar days, never the UTC date.
import { t } from '@lingui/core/macro';
import { clock } from './clock';
import { createLogger } from './logger';

const logger = createLogger('DateUtils');

export const TIME_FORMAT_KEY = 'vornel-time-format';
export type TimeFormat = 'auto' | '12h' | '24h';
const FORMATS: readonly TimeFormat[] = ['auto', '12h', '24h'];

export type Timestamp = string | number | Date | null | undefined;

export function getTimeFormat(): TimeFormat {
  try {
    const stored = localStorage.getItem(TIME_FORMAT_KEY);
    return FORMATS.find((format) => format === stored) ?? 'auto';
  } catch {
    return 'auto';
  }
}

export function setTimeFormat(format: TimeFormat): void {
  try {
    localStorage.setItem(TIME_FORMAT_KEY, format);
  } catch (error) {
    logger.warn('Could not store the time format:', error);
  }
}

/** The time stamp as a valid Date, or null. */
export function validDate(timestamp: Timestamp): Date | null {
  if (timestamp === null || timestamp === undefined || timestamp === '') return null;
  const date = timestamp instanceof Date ? new Date(timestamp.getTime()) : new Date(timestamp);
  return Number.isNaN(date.getTime()) ? null : date;
}

function hourCycle(format: TimeFormat): { hour12?: boolean } {
  if (format === '12h') return { hour12: true };
  if (format === '24h') return { hour12: false };
  return {};
}

/** The local time, hour and minute in two digits, on the clock the setting asks for; "" when invalid. */
export function formatTime(timestamp: Timestamp): string {
  const date = validDate(timestamp);
  if (!date) {
    logger.warn('Invalid timestamp for formatting:', timestamp);
    return '';
  }
  try {
    return date.toLocaleTimeString(undefined, {
      hour: '2-digit',
      minute: '2-digit',
      ...hourCycle(getTimeFormat()),
    });
  } catch (error) {
    logger.error('Time formatting failed:', error);
    return '';
  }
}

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** "YYYY-MM-DD" of the local calendar day, the key messages are grouped by; "" when invalid. */
export function toDateKey(timestamp: Timestamp): string {
  const date = validDate(timestamp);
  if (!date) {
    logger.warn('Invalid timestamp:', timestamp);
    return '';
  }
  return `${date.getFullYear()}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

/** "m:ss"; "0:00" for a negative or non-finite value. */
export function formatDuration(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${twoDigits(whole % 60)}`;
}

function startOfLocalDay(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** "Today", "Yesterday" or the long weekday, short month and day, by the local calendar. */
export function formatDateLabel(timestamp: Timestamp): string {
  if (timestamp === null || timestamp === undefined || timestamp === '') return t`Unknown Date`;
  const date = validDate(timestamp);
  if (!date) return t`Unknown Date`;
  try {
    const today = new Date(clock.now());
    const day = startOfLocalDay(date);
    if (day === startOfLocalDay(today)) return t`Today`;
    const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
    if (day === yesterday.getTime()) return t`Yesterday`;
    return date.toLocaleDateString('en-US', { weekday: 'long', month: 'short', day: 'numeric' });
  } catch (error) {
    logger.error('Date formatting failed:', error);
    return t`Invalid Date`;
  }
}
