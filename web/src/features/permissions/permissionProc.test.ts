import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DEFAULT_EVERYONE_PERMS,
  PERMISSIONS as P,
  bAndNot,
  bOr,
} from '../../lib/permissions/permissions';
import type { Server } from '../../lib/records/types';
import { MEMBER_LIST_REFRESH_DELAY_MS, permissionProc } from './permissionProc';
import { accepted } from '../../realtime/processors';
import { routed } from '../../realtime/testing/routed';
import {
  permissionSession,
  permissionState,
  resetPermissionState,
  setPermissionSeeds,
} from './permissionStore';
import { permissionServerHost, type PermissionServerHost } from './serverHost';

const ME = 'u-me';
const HIGH = String(bOr(P.CREATE_TASKS, P.BYPASS_SLOWMODE));

let queryClient: QueryClient;
let invalidated: unknown[];

function run(payload: unknown) {
  routed({ PERMISSION_UPDATE: accepted('PERMISSION_UPDATE', permissionProc) }, 'PERMISSION_UPDATE', payload, {
    userId: ME,
    queryClient,
  });
}

function server(partial: Partial<Server> = {}): Server {
  return {
    id: 's1',
    name: 'Guild',
    description: '',
    icon: null,
    banner: '',
    ownerId: 'u-owner',
    type: 'public',
    category: '',
    tags: [],
    ...partial,
  };
}

function memberUpdate(userId: string) {
  return {
    serverId: 's1',
    type: 'roles',
    reason: 'x',
    affectedUserId: userId,
    affectedUserRoleIds: [],
  };
}

function fakeHost(current: Server | null) {
  const calls: { requested: [string, number, number][]; replaced: Server[] } = {
    requested: [],
    replaced: [],
  };
  let currentServer = current;
  const host: PermissionServerHost = {
    getCurrentServer: () => currentServer,
    replaceCurrentServer: (next) => {
      calls.replaced.push(next);
      currentServer = next;
    },
    getMemberListRange: () => ({ start: 100 }),
    requestMemberList: (...args) => calls.requested.push(args),
  };
  permissionServerHost.set(host);
  return Object.assign(calls, {
    select: (next: Server | null) => {
      currentServer = next;
    },
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  resetPermissionState();
  permissionSession.set(() => ME);
  permissionServerHost.set({
    getCurrentServer: () => null,
    replaceCurrentServer: () => {},
    getMemberListRange: () => null,
    requestMemberList: () => {},
  });
  queryClient = new QueryClient();
  invalidated = [];
  vi.spyOn(queryClient, 'invalidateQueries').mockImplementation(async (filters) => {
    invalidated.push(filters?.queryKey);
  });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('seed changes', () => {
  it('installs the seed of a joined server, with the payload\'s own role ids first', () => {
    run({
      serverId: 's1',
      type: 'seed',
      reason: 'server_joined',
      seed: { ownerId: 'u-owner', roles: [{ id: 'r1', permissions: HIGH }], myRoleIds: [] },
      myRoleIds: ['r1'],
    });
    expect(permissionState.userPermissions.s1).toEqual({
      server: bOr(DEFAULT_EVERYONE_PERMS, BigInt(HIGH)),
    });
    expect(invalidated).toEqual([['permissions', 'server', 's1']]);
  });

  it('changes nothing for a server without a seed unless it was just joined', () => {
    const warn = vi.mocked(console.warn);
    const before = permissionState._permCacheVersion;
    run({ serverId: 's1', type: 'roles', reason: 'role_updated', seed: { ownerId: ME } });
    expect(permissionState.permissionSeeds).toEqual({});
    expect(permissionState._permCacheVersion).toBe(before);
    expect(invalidated).toEqual([]);
    expect(String(warn.mock.calls[0]?.slice(1))).toMatch(/but no seed exists — ignoring$/);
  });

  it('applies the seed, then the role ids, then the channel overwrites', () => {
    setPermissionSeeds({ s1: { roles: [{ id: 'r1', permissions: '0' }] } });
    run({
      serverId: 's1',
      type: 'roles',
      reason: 'role_updated',
      seed: { roles: [{ id: 'r1', permissions: HIGH }], myRoleIds: [] },
      myRoleIds: ['r1'],
      channelOverwrites: {
        c1: [{ type: 'role', targetId: 'r1', allow: 0, deny: String(P.BYPASS_SLOWMODE) }],
      },
    });
    const server = bOr(DEFAULT_EVERYONE_PERMS, BigInt(HIGH));
    expect(permissionState.userPermissions.s1).toEqual({
      server,
      c1: bAndNot(server, P.BYPASS_SLOWMODE),
    });
    expect(invalidated).toEqual([['permissions', 'server', 's1']]);
  });

  it('logs a failure and leaves the store as it was', () => {
    const error = vi.mocked(console.error);
    setPermissionSeeds({ s1: {} });
    const before = permissionState.permissionSeeds.s1;
    permissionSession.set(() => {
      throw new Error('session gone');
    });
    run({ serverId: 's1', type: 'roles', reason: 'x', myRoleIds: ['r1'] });
    expect(permissionState.permissionSeeds.s1).toBe(before);
    expect(String(error.mock.calls[0]?.slice(1))).toContain('Failed to handle PERMISSION_UPDATE:');
  });
});

describe('display data of the current server', () => {
  beforeEach(() => setPermissionSeeds({ s1: {} }));

  it('takes the named roles and the member\'s roles, then refreshes the member list once', () => {
    const calls = fakeHost(server({ member_roles: 'broken' as never }));
    run({
      serverId: 's1',
      type: 'roles',
      reason: 'member_roles',
      seed: {
        roles: [
          { id: 'r1', name: 'Mod', color: '#f00', position: 2, hoist: true, permissions: HIGH },
          { id: 'r2', permissions: '1' },
        ],
      },
      affectedUserId: 'u2',
      affectedUserRoleIds: ['r1'],
    });
    expect(calls.replaced).toHaveLength(1);
    expect(calls.replaced[0]).toMatchObject({
      custom_roles: [{ id: 'r1', name: 'Mod', color: '#f00', position: 2, hoist: true }],
      member_roles: { u2: ['r1'] },
    });

    vi.advanceTimersByTime(MEMBER_LIST_REFRESH_DELAY_MS - 1);
    run(memberUpdate('u3'));
    vi.advanceTimersByTime(MEMBER_LIST_REFRESH_DELAY_MS - 1);
    expect(calls.requested).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(calls.requested).toEqual([['s1', 100, 99]]);
  });

  it.each<[string, Server | null, unknown]>([
    [
      'another server is current',
      server({ id: 's2' }),
      { seed: { roles: [{ id: 'r', name: 'A' }] } },
    ],
    ['no server is current', null, { affectedUserId: 'u2', affectedUserRoleIds: ['r1'] }],
    ['nothing to patch', server(), { myRoleIds: [] }],
  ])('leaves the server record alone when %s', (_, current, fields) => {
    const calls = fakeHost(current);
    run({ serverId: 's1', type: 'roles', reason: 'x', ...(fields as object) });
    vi.runAllTimers();
    expect(calls.requested).toEqual([]);
    expect(calls.replaced).toEqual([]);
  });

  it('skips the refresh when the server is no longer current', () => {
    const host = fakeHost(server());
    run(memberUpdate('u2'));
    host.select(server({ id: 's2' }));
    vi.runAllTimers();
    expect(host.requested).toEqual([]);
  });
});
