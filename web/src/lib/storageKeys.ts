// Browser storage keys owned by the boot code and the app services. Every other key belongs to the
// feature that uses it; the start-up purge below names only key fragments of stale caches.

export const STORAGE_KEYS = {
  /** sessionStorage: ms of the last reload after a stale page chunk. */
  chunkReloadAttempted: 'vornel:chunk-reload-attempted',
  /** localStorage: JSON array of lower-case host names the user trusted. */
  trustedDomains: 'vornel-trusted-domains',
  /** localStorage: JSON {server id: channel id}. */
  lastVisitedChannels: 'brenic_lastVisitedChannels',
  /** localStorage: ms when the open-in-app banner was dismissed. */
  openInAppDismissed: 'vornel-open-in-app-dismissed',
  /** sessionStorage: this tab's session id. */
  sessionTracker: 'brenic-session-tracker',
  /** localStorage: ms of the last user activity. */
  lastActivity: 'brenic-last-activity',
  /** localStorage: cached messages of the previous session. */
  messageCache: 'brenic-message-cache',
  /** localStorage: the theme choice, kept through the purge. */
  theme: 'brenic-theme',
} as const;

/** localStorage keys that begin with or contain one of these are dropped at start-up. */
export const PURGED_KEY_FRAGMENTS: readonly string[] = [
  'servers-fetch-attempted',
  'brenic-last-activity',
  'channel-categories-',
  'bulk-data',
  'server-list',
  'channel-list',
  'brenic-message-cache',
  'brenic_unread_counts_',
  'brenic_dm_unread_counts_',
  'zustand-',
];

/** sessionStorage keys that survive the purge, so the purge cannot undo the boot's own markers. */
export const KEPT_SESSION_KEYS: readonly string[] = [
  STORAGE_KEYS.chunkReloadAttempted,
  STORAGE_KEYS.sessionTracker,
];

/** localStorage keys that survive the purge even though a fragment matches them. */
export const KEPT_LOCAL_KEYS: readonly string[] = [STORAGE_KEYS.theme];
