import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Server } from '../../lib/records/types';

vi.mock('../../lib/api/apiFetch', () => ({ apiFetch: vi.fn() }));
const { apiFetch } = await import('../../lib/api/apiFetch');
const { API_BACKEND } = await import('../../lib/api/endpoints');
const { installPermissionDiagnostics, permissionDiagnostics } = await import('./diagnostics');
const store = await import('./permissionStore');
const { permissionServerHost } = await import('./serverHost');

const NOW = Date.UTC(2026, 5, 1);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  store.resetPermissionState();
  store.permissionSession.set(() => 'u-me');
  permissionServerHost.set({
    getCurrentServer: () => ({ id: 's1' }) as Server,
    replaceCurrentServer: () => {},
    getMemberListRange: () => null,
    requestMemberList: () => {},
  });
});

afterEach(() => {
  delete (globalThis as { __PERM_DEBUG__?: boolean }).__PERM_DEBUG__;
  vi.useRealTimers();
});

describe('permission diagnostics', () => {
  it('traces every computation on "[PERM]" lines while __PERM_DEBUG__ is true', () => {
    const log = vi.mocked(console.log);
    const warn = vi.mocked(console.warn);
    store.setPermissionSeeds({ s1: { myRoleIds: ['r-gone'] } });
    expect(log).not.toHaveBeenCalled();

    (globalThis as { __PERM_DEBUG__?: boolean }).__PERM_DEBUG__ = true;
    store.setPermissionSeeds({ s1: { myRoleIds: ['r-gone'] } });
    expect(log.mock.calls.map((call) => call[1])).toContain('[PERM] base 156818961153');
    expect(warn.mock.calls.map((call) => call[1])).toEqual([
      '[PERM] role r-gone not found in the seed roles',
    ]);
  });

  it('recomputes the current server when no server is named', async () => {
    store.setPermissionSeeds({ s1: {} });
    vi.setSystemTime(NOW + 5000);
    const data = await permissionDiagnostics.refreshPermissions();
    expect(data?.permissions.server).toBe(156818961153n);
    expect(store.permissionState.bulkPermissionCache.s1?.timestamp).toBe(NOW + 5000);
  });

  it('asks for the membership report of a server under its encoded id', async () => {
    vi.mocked(apiFetch).mockResolvedValueOnce({ isMember: true });
    expect(await permissionDiagnostics.debugUserMembership('a/b')).toEqual({ isMember: true });
    expect(vi.mocked(apiFetch)).toHaveBeenCalledWith(`${API_BACKEND}/debug/user-membership/a%2Fb`);
  });

  it('puts the helpers on the page', () => {
    const page = {};
    installPermissionDiagnostics(page);
    expect(Object.keys(page)).toEqual([
      'debugPermissions',
      'refreshPermissions',
      'debugUserMembership',
    ]);
  });
});
