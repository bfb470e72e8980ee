import { beforeEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS } from '../../lib/storageKeys';
import { forgetSessionDetection, initializeCacheManagement } from './cacheManager';
import { startupPurge } from './purge';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  forgetSessionDetection();
});

describe('startupPurge', () => {
  it.each([
    ['brenic-theme', true],
    ['vornel-server-tabs', true],
    ['vornel_refresh_token', true],
    ['collapsed-categories-s1', true],
    ['theme', true],
    ['brenic_unread_counts_u1', false],
    ['brenic_dm_unread_counts_u1', false],
    ['servers-fetch-attempted', false],
    ['x-channel-categories-s1', false],
    ['bulk-data-v2', false],
    ['server-list', false],
    ['channel-list-s1', false],
    ['zustand-persist', false],
    ['brenic-message-cache', false],
  ])('localStorage %s kept: %s', (key, kept) => {
    localStorage.setItem(key, '1');
    startupPurge();
    expect(localStorage.getItem(key) !== null).toBe(kept);
  });

  it('empties sessionStorage but keeps the chunk-reload marker and the session tracker', () => {
    sessionStorage.setItem(STORAGE_KEYS.chunkReloadAttempted, '123');
    sessionStorage.setItem('currentChannelId', 'c1');
    startupPurge();
    expect(Object.keys(sessionStorage).sort()).toEqual(
      [STORAGE_KEYS.chunkReloadAttempted, STORAGE_KEYS.sessionTracker].sort(),
    );
  });
});

describe('cache manager', () => {
  it('a reload within 2 minutes of activity is the same session; after it a new one drops brenic- caches', () => {
    vi.useFakeTimers({ now: 1_000_000 });
    try {
      const first = initializeCacheManagement();
      first.cleanup();
      expect(first.isNewSession).toBe(true);

      localStorage.setItem('brenic-drafts', 'x');
      localStorage.setItem(STORAGE_KEYS.theme, 'dark');
      forgetSessionDetection();
      vi.setSystemTime(1_000_000 + 119_000);
      startupPurge();
      const reload = initializeCacheManagement();
      reload.cleanup();
      expect(reload.isNewSession).toBe(false);
      expect(localStorage.getItem('brenic-drafts')).toBe('x');

      forgetSessionDetection();
      vi.setSystemTime(1_000_000 + 119_000 + 121_000);
      const later = initializeCacheManagement();
      later.cleanup();
      expect(later.isNewSession).toBe(true);
      expect(later.sessionId).toMatch(/^\d+-[0-9a-z]{9}$/);
      expect(localStorage.getItem('brenic-drafts')).toBeNull();
      expect(localStorage.getItem(STORAGE_KEYS.theme)).toBe('dark');
    } finally {
      vi.useRealTimers();
    }
  });
});
