import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ALL_PERMISSIONS,
  DEFAULT_EVERYONE_PERMS,
  PERMISSIONS as P,
  bAndNot,
  bOr,
  toPermissionSeed,
} from '../../lib/permissions/permissions';

vi.mock('../../lib/api/apiFetch', () => ({ apiFetch: vi.fn() }));
const { apiFetch } = await import('../../lib/api/apiFetch');
const store = await import('./permissionStore');
const { permissionState } = store;

const ME = 'u-me';
const NOW = Date.UTC(2026, 0, 2, 3, 4, 5);
const mockedFetch = vi.mocked(apiFetch);

// A role with bits above 31 and one channel whose overwrite takes bit 40 away again.
const wireSeed = {
  ownerId: 'u-owner',
  roles: [
    { id: 'r-mod', name: 'Mod', permissions: String(bOr(P.KICK_MEMBERS, P.BYPASS_SLOWMODE)) },
  ],
  myRoleIds: ['r-mod'],
  channelOverwrites: {
    quiet: [{ type: 'role', targetId: 'r-mod', allow: '0', deny: String(P.BYPASS_SLOWMODE) }],
    open: [],
  },
};
const MOD_SET = bOr(DEFAULT_EVERYONE_PERMS, bOr(P.KICK_MEMBERS, P.BYPASS_SLOWMODE));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  store.resetPermissionState();
  store.permissionSession.set(() => ME);
  mockedFetch.mockReset();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('recomputation', () => {
  it('fills the cache and the flat sets for every given server, one version step per call', () => {
    const before = permissionState._permCacheVersion;
    store.setPermissionSeeds({ s1: toPermissionSeed(wireSeed), s2: toPermissionSeed({}) });

    expect(permissionState._permCacheVersion).toBe(before + 1);
    expect(permissionState.bulkPermissionCache.s1).toEqual({
      data: {
        permissions: {
          server: MOD_SET,
          channels: {
            quiet: { permissions: bAndNot(MOD_SET, P.BYPASS_SLOWMODE) },
            open: { permissions: MOD_SET },
          },
        },
        channels_count: 2,
      },
      timestamp: NOW,
    });
    expect(permissionState.userPermissions.s2).toEqual({ server: DEFAULT_EVERYONE_PERMS });
  });

  it.each<[string, () => void, unknown]>([
    [
      'without a signed-in user',
      () => store.permissionSession.set(() => null),
      { s1: toPermissionSeed(wireSeed) },
    ],
    ['for an argument that is not an object', () => {}, null],
  ])('does nothing %s', (_, arrange, seeds) => {
    arrange();
    const before = permissionState._permCacheVersion;
    store.setPermissionSeeds(seeds as Parameters<typeof store.setPermissionSeeds>[0]);
    expect(permissionState.permissionSeeds).toEqual({});
    expect(permissionState._permCacheVersion).toBe(before);
  });

  it('keeps other servers and replaces a server given again', () => {
    store.setPermissionSeeds({ s1: toPermissionSeed(wireSeed), s2: toPermissionSeed({}) });
    store.setPermissionSeeds({ s1: toPermissionSeed({ ownerId: ME }) });
    expect(permissionState.userPermissions.s1).toEqual({ server: ALL_PERMISSIONS });
    expect(permissionState.userPermissions.s2).toEqual({ server: DEFAULT_EVERYONE_PERMS });
  });

  it('updateServerSeed keeps old roles for an empty list and merges channel overwrites', () => {
    store.setPermissionSeeds({ s1: toPermissionSeed(wireSeed) });
    store.updateServerSeed('s1', {
      roles: [],
      channelOverwrites: {
        open: [{ type: 'member', targetId: ME, allow: 0n, deny: P.KICK_MEMBERS }],
      },
    });
    const seed = permissionState.permissionSeeds.s1!;
    expect(seed.roles.map((role) => role.id)).toEqual(['r-mod']);
    expect(Object.keys(seed.channelOverwrites)).toEqual(['quiet', 'open']);
    expect(permissionState.userPermissions.s1).toEqual({
      server: MOD_SET,
      quiet: bAndNot(MOD_SET, P.BYPASS_SLOWMODE),
      open: bAndNot(MOD_SET, P.KICK_MEMBERS),
    });
  });

  it('updates nothing for a server without a seed', () => {
    store.updateServerSeed('nope', { ownerId: ME });
    store.updateMyRoleIds('nope', ['r-mod']);
    expect(permissionState.permissionSeeds).toEqual({});
  });

  it('updateMyRoleIds recomputes with the new roles', () => {
    store.setPermissionSeeds({ s1: toPermissionSeed(wireSeed) });
    store.updateMyRoleIds('s1', []);
    expect(permissionState.userPermissions.s1?.server).toBe(DEFAULT_EVERYONE_PERMS);
  });

  it('removeChannelFromSeed drops the channel from the seed, the cache and the flat sets', () => {
    store.setPermissionSeeds({ s1: toPermissionSeed(wireSeed) });
    store.removeChannelFromSeed('s1', 'quiet');
    expect(Object.keys(permissionState.permissionSeeds.s1!.channelOverwrites)).toEqual(['open']);
    expect(permissionState.bulkPermissionCache.s1?.data.channels_count).toBe(1);
    expect(Object.keys(permissionState.userPermissions.s1!)).toEqual(['server', 'open']);
  });

  it('keeps a server id like "__proto__" an ordinary key', () => {
    store.setPermissionSeeds(JSON.parse('{"__proto__": {"ownerId": "u-me"}}'));
    expect(store.seedOf('__proto__')).toBeDefined();
    expect(store.seedOf('constructor')).toBeUndefined();
    expect(Object.getPrototypeOf(permissionState.permissionSeeds)).toBe(Object.prototype);
  });
});

describe('queries', () => {
  beforeEach(() => store.setPermissionSeeds({ s1: toPermissionSeed(wireSeed) }));

  it.each<[string, () => Promise<boolean>, boolean]>([
    ['server level, bit 40', () => store.checkPermission('s1', P.BYPASS_SLOWMODE), true],
    [
      'channel with overwrites',
      () => store.checkPermission('s1', P.BYPASS_SLOWMODE, 'quiet'),
      false,
    ],
    [
      'channel without overwrites uses the server set',
      () => store.checkPermission('s1', P.BYPASS_SLOWMODE, 'plain'),
      true,
    ],
    ['uncached server', () => store.checkPermission('s9', P.VIEW_CHANNELS), false],
    ['any of', () => store.checkAnyPermission('s1', [P.BAN_MEMBERS, P.KICK_MEMBERS]), true],
    ['all of', () => store.checkAllPermissions('s1', [P.BAN_MEMBERS, P.KICK_MEMBERS]), false],
    ['shorthand: send messages', () => store.canSendMessages('s1', 'quiet'), true],
    ['shorthand: manage server', () => store.canManageServer('s1'), false],
  ])('%s', async (_, query, expected) => {
    expect(await query()).toBe(expected);
  });

  it('gives the chosen set, or 0 without a cache entry', async () => {
    expect(await store.getUserPermissions('s1', 'quiet')).toBe(bAndNot(MOD_SET, P.BYPASS_SLOWMODE));
    expect(await store.refreshPermissionsOnChannelVisit('s1')).toBe(MOD_SET);
    expect(await store.getUserPermissions('s9')).toBe(0n);
  });

  it('loadServerPermissions answers the cache unless forced, null without a seed', async () => {
    const warn = vi.mocked(console.warn);
    const cached = permissionState.bulkPermissionCache.s1!.data;
    expect(await store.loadServerPermissions('s1')).toBe(cached);
    vi.setSystemTime(NOW + 1000);
    await store.loadServerPermissions('s1', true);
    expect(permissionState.bulkPermissionCache.s1?.timestamp).toBe(NOW + 1000);
    expect(await store.loadServerPermissions('s9')).toBeNull();
    expect(String(warn.mock.calls.at(-1)?.slice(1))).toContain('No permission seed for server s9');
  });

  it('clears one server or the whole cache', async () => {
    store.setPermissionSeeds({ s2: toPermissionSeed({}) });
    store.clearServerPermissionCache('s1');
    expect(Object.keys(permissionState.bulkPermissionCache)).toEqual(['s2']);
    store.clearPermissionCache();
    expect(await store.checkPermission('s2', P.VIEW_CHANNELS)).toBe(false);
  });
});

describe('channel overwrites over REST', () => {
  it('reads the overrides as BigInt sets from an encoded path', async () => {
    mockedFetch.mockResolvedValueOnce({
      permission_overrides: [
        { target_id: 'r1', target_type: 'role', allow: '1099511627776', deny: 256 },
        { target_id: 'x', target_type: 'nobody' },
      ],
    });
    expect(await store.getChannelPermissions('c/1')).toEqual([
      { target_id: 'r1', target_type: 'role', allow: P.BYPASS_SLOWMODE, deny: P.SEND_MESSAGES },
    ]);
    expect(mockedFetch.mock.calls[0]?.[0]).toMatch(/\/channels\/c%2F1\/permissions$/);
  });

  it('sends every bit of a set as decimal text', async () => {
    mockedFetch.mockResolvedValueOnce({ success: true });
    const ok = await store.updateChannelPermissions('c1', [
      { target_id: 'r1', target_type: 'role', allow: ALL_PERMISSIONS, deny: 0n },
    ]);
    expect(ok).toBe(true);
    expect(mockedFetch.mock.calls[0]?.[1]).toEqual({
      method: 'POST',
      body: {
        permission_overrides: [
          { target_id: 'r1', target_type: 'role', allow: '2199023255551', deny: '0' },
        ],
      },
    });
  });

  it.each<[string, () => Promise<unknown>, unknown]>([
    ['getChannelPermissions', () => store.getChannelPermissions('c1'), []],
    ['setUserChannelPermissions', () => store.setUserChannelPermissions('c1', 'u1'), false],
    ['setRoleChannelPermissions', () => store.setRoleChannelPermissions('c1', 'r1', [], []), false],
  ])('%s keeps the error text and answers its neutral value', async (_, call, neutral) => {
    mockedFetch.mockRejectedValueOnce(new Error('Missing permissions'));
    const pending = call();
    expect(permissionState.isLoading).toBe(true);
    expect(await pending).toEqual(neutral);
    expect(permissionState).toMatchObject({ isLoading: false, error: 'Missing permissions' });
  });

  it('puts user and role ids into their own encoded segment', async () => {
    mockedFetch.mockResolvedValue({ success: true });
    await store.setUserChannelPermissions('c1', 'u 1', ['SEND_MESSAGES']);
    await store.setRoleChannelPermissions('c1', '@everyone', [], ['VIEW_CHANNELS']);
    expect(mockedFetch.mock.calls.map((call) => call[0])).toEqual([
      expect.stringMatching(/\/channels\/c1\/permissions\/user\/u%201$/),
      expect.stringMatching(/\/channels\/c1\/permissions\/role\/%40everyone$/),
    ]);
    expect(mockedFetch.mock.calls[1]?.[1]).toEqual({
      method: 'PUT',
      body: { allow: [], deny: ['VIEW_CHANNELS'] },
    });
  });
});
