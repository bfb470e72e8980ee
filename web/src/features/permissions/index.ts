// The permission store: what other features and the composition root use of it.
export { installPermissionDiagnostics } from './diagnostics';
export { usePermissionStore, useServerPermission, useServerPermissions } from './hooks';
export { permissionProc } from './permissionProc';
export * from './permissionStore';
export { PERMISSIONS_QUERY_ROOT } from './queryKeys';
export { permissionServerHost } from './serverHost';
