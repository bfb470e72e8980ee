// Keys of the cached permission queries. The cache version is the last part, so every
// recomputation gives mounted views a new key; invalidation matches on the prefix.
export const PERMISSIONS_QUERY_ROOT = 'permissions';

export function serverPermissionsKey(serverId: string): readonly unknown[] {
  return [PERMISSIONS_QUERY_ROOT, 'server', serverId];
}

export function serverPermissionsQueryKey(serverId: string, version: number): readonly unknown[] {
  return [...serverPermissionsKey(serverId), version];
}
