import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PERMISSIONS as P } from '../../lib/permissions/permissions';
import { useServerPermission, useServerPermissions } from './hooks';
import { permissionProc } from './permissionProc';
import { permissionSession, resetPermissionState, setPermissionSeeds } from './permissionStore';

const ME = 'u-me';
let queryClient: QueryClient;

function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  resetPermissionState();
  permissionSession.set(() => ME);
  queryClient = new QueryClient();
});

afterEach(() => {
  queryClient.clear();
});

describe('useServerPermission', () => {
  it('follows a PERMISSION_UPDATE that grants the flag', async () => {
    const roles = [{ id: 'r-admin', permissions: String(P.MANAGE_SERVER) }];
    setPermissionSeeds({ s1: { roles } });
    const { result } = renderHook(() => useServerPermission('s1', P.MANAGE_SERVER), { wrapper });
    await waitFor(() => expect(result.current).toEqual({ can: false, isLoading: false }));

    act(() => {
      permissionProc(
        { serverId: 's1', type: 'member', reason: 'roles_changed', myRoleIds: ['r-admin'] },
        { userId: ME, queryClient },
      );
    });
    await waitFor(() => expect(result.current).toEqual({ can: true, isLoading: false }));
  });

  it('stays loading without a signed-in user', () => {
    permissionSession.set(() => null);
    const { result } = renderHook(() => useServerPermission('s1', P.VIEW_CHANNELS), { wrapper });
    expect(result.current).toEqual({ can: false, isLoading: true });
  });
});

describe('useServerPermissions', () => {
  it('computes the sets and roles from the seed', async () => {
    setPermissionSeeds({
      s1: {
        ownerId: ME,
        roles: [{ id: 'r1', name: 'One', permissions: '8' }],
        channelOverwrites: { c1: [] },
      },
    });
    const { result } = renderHook(() => useServerPermissions('s1'), { wrapper });
    await waitFor(() => expect(result.current.data).toBeDefined());
    expect(result.current.data).toMatchObject({
      serverPermissions: 2199023255551n,
      channelPermissions: { c1: 2199023255551n },
      roles: [{ id: 'r1', name: 'One', permissions: 8n }],
    });
  });

  it('yields nothing granted for a server without a seed, with a warning naming it', async () => {
    const warn = vi.mocked(console.warn);
    const { result } = renderHook(() => useServerPermissions('s404'), { wrapper });
    await waitFor(() => expect(result.current.data).toBeDefined());
    expect(result.current.data).toMatchObject({
      serverPermissions: 0n,
      channelPermissions: {},
      roles: [],
    });
    const warnings = warn.mock.calls.map((call) => String(call.slice(1)));
    expect(warnings).toContainEqual(expect.stringContaining('No permission seed for server s404'));
  });
});
