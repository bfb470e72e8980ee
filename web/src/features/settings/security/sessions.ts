// The Sessions tab's records: a session's browser and system from its user agent, its age, and
// the page of the list. Edge and phones announce themselves inside other names ("Chrome",
// "Linux", "Mac"), so the narrower names are matched first.
import { t } from '@lingui/core/macro';
import { validDate } from '../../../lib/dateUtils';
import { isRecord, nonEmptyText } from '../../../lib/guards';

export const SESSIONS_PAGE_SIZE = 10;
const HOUR_MS = 3_600_000;
const DAY_MS = 24 * HOUR_MS;

export interface Device {
  name: string;
  icon: string;
}

export interface SessionEntry {
  id: string;
  isCurrent: boolean;
  browser: Device;
  os: Device;
  location: string;
  ip: string;
  createdAt: string;
  updatedAt: string;
}

const BROWSERS: readonly [RegExp, Device][] = [
  [/Edg(e|A|iOS)?\//, { name: 'Edge', icon: '🌐' }],
  [/Chrome|CriOS/, { name: 'Chrome', icon: '🌐' }],
  [/Firefox|FxiOS/, { name: 'Firefox', icon: '🦊' }],
  [/Safari/, { name: 'Safari', icon: '🧭' }],
];

const SYSTEMS: readonly [RegExp, Device][] = [
  [/Windows/, { name: 'Windows', icon: '🪟' }],
  [/Android/, { name: 'Android', icon: '🤖' }],
  [/iPhone|iPad|iPod|iOS/, { name: 'iOS', icon: '📱' }],
  [/Mac/, { name: 'macOS', icon: '🍎' }],
  [/Linux/, { name: 'Linux', icon: '🐧' }],
];

function firstMatch(table: readonly [RegExp, Device][], agent: string): Device | undefined {
  return table.find(([pattern]) => pattern.test(agent))?.[1];
}

export function browserOf(userAgent: string | null | undefined): Device {
  const agent = userAgent || 'Unknown';
  return firstMatch(BROWSERS, agent) ?? { name: agent || t`Unknown Browser`, icon: '🌐' };
}

export function systemOf(userAgent: string | null | undefined): Device {
  const agent = userAgent || 'Unknown';
  return firstMatch(SYSTEMS, agent) ?? { name: agent || t`Unknown OS`, icon: '💻' };
}

/** One entry of the answer's `sessions`; null for one without an id. */
export function sessionEntry(raw: unknown, currentSessionId: string | null): SessionEntry | null {
  if (!isRecord(raw)) return null;
  const id = nonEmptyText(raw.sessionId) ?? nonEmptyText(raw.id);
  if (!id) return null;
  const userAgent = nonEmptyText(raw.userAgent);
  const createdAt = nonEmptyText(raw.createdAt) ?? '';
  return {
    id,
    isCurrent: currentSessionId !== null && id === currentSessionId,
    browser: browserOf(userAgent),
    os: systemOf(userAgent),
    location: t`Unknown Location`,
    ip: nonEmptyText(raw.ipAddress) ?? t`Unknown IP`,
    createdAt,
    updatedAt: nonEmptyText(raw.lastActiveAt) ?? createdAt,
  };
}

function timeOf(text: string): number {
  return validDate(text)?.getTime() ?? 0;
}

/** The current session first, then the newest. */
export function sortSessions(entries: readonly SessionEntry[]): SessionEntry[] {
  return [...entries].sort((a, b) => {
    if (a.isCurrent !== b.isCurrent) return a.isCurrent ? -1 : 1;
    return timeOf(b.createdAt) - timeOf(a.createdAt);
  });
}

/** How long ago the session was last used (its start when it never was); "" when unknown. */
export function sessionAge(entry: Pick<SessionEntry, 'createdAt' | 'updatedAt'>, now: number): string {
  const date = validDate(entry.updatedAt) ?? validDate(entry.createdAt);
  if (!date) return '';
  const elapsed = now - date.getTime();
  if (elapsed < HOUR_MS) return t`Active now`;
  if (elapsed < DAY_MS) return t`${Math.floor(elapsed / HOUR_MS)} hours ago`;
  if (elapsed < 7 * DAY_MS) return t`${Math.floor(elapsed / DAY_MS)} days ago`;
  return date.toLocaleDateString();
}

export interface SessionPage {
  entries: SessionEntry[];
  first: number;
  last: number;
  pages: number;
}

/** Page n (from 1) of the sorted list. */
export function sessionPage(sorted: readonly SessionEntry[], page: number): SessionPage {
  const pages = Math.max(1, Math.ceil(sorted.length / SESSIONS_PAGE_SIZE));
  const start = (page - 1) * SESSIONS_PAGE_SIZE;
  const entries = sorted.slice(start, start + SESSIONS_PAGE_SIZE);
  return { entries, first: entries.length ? start + 1 : 0, last: start + entries.length, pages };
}
