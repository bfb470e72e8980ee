// The settings tabs in the order the navigation lists them, with who sees each.
import { isDesktopShell } from '../../lib/bridge';

export const TAB_IDS = [
  'account',
  'bot',
  'oauth2',
  'password',
  'sessions',
  'notifications',
  'dms',
  'audiovideo',
  'desktop',
  'overlay',
  'timezone',
  'keybinds',
  'themes',
  'language',
  'delete-account',
] as const;

export type TabId = (typeof TAB_IDS)[number];

export type TabSection = 'user' | 'app' | 'end';

export interface TabEntry {
  id: TabId;
  section: TabSection;
  /** Only inside the desktop shell. */
  shellOnly?: boolean;
  /** Left out of the phone layout's list. */
  wideOnly?: boolean;
}

export const SETTINGS_TABS: readonly TabEntry[] = [
  { id: 'account', section: 'user' },
  { id: 'bot', section: 'user' },
  { id: 'oauth2', section: 'user' },
  { id: 'password', section: 'user' },
  { id: 'sessions', section: 'user' },
  { id: 'notifications', section: 'user' },
  { id: 'dms', section: 'user' },
  { id: 'audiovideo', section: 'app' },
  { id: 'desktop', section: 'app', shellOnly: true },
  { id: 'overlay', section: 'app', shellOnly: true },
  { id: 'timezone', section: 'app' },
  { id: 'keybinds', section: 'app', wideOnly: true },
  { id: 'themes', section: 'app' },
  { id: 'language', section: 'app' },
  { id: 'delete-account', section: 'end' },
];

export function isTabId(value: unknown): value is TabId {
  return typeof value === 'string' && (TAB_IDS as readonly string[]).includes(value);
}

/** The tabs this layout lists: shell-only ones only inside the shell, keybinds only when wide. */
export function visibleTabs(narrow: boolean, inShell: boolean = isDesktopShell): TabEntry[] {
  return SETTINGS_TABS.filter((tab) => (!tab.shellOnly || inShell) && !(narrow && tab.wideOnly));
}

/** The tab a visit opens: the one its location state names, else My Account. */
export function firstTab(state: unknown, inShell: boolean = isDesktopShell): TabId {
  const wanted = state && typeof state === 'object' ? (state as { tab?: unknown }).tab : undefined;
  if (!isTabId(wanted)) return 'account';
  const entry = SETTINGS_TABS.find((tab) => tab.id === wanted);
  return entry?.shellOnly && !inShell ? 'account' : wanted;
}
