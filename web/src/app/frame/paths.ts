// Which part of the frame a path belongs to.

export const isDmPath = (path: string) => path.startsWith('/dm/');

/** Home, the dashboard and DM pages: the rail's "Home" is highlighted there. */
export const isHomePath = (path: string) => path === '/' || path === '/dashboard' || isDmPath(path);

/** Pages that show the home sidebar. */
export const showsHomeSidebar = (path: string) =>
  path === '/dashboard' || path === '/servers/discover' || isDmPath(path) || path.startsWith('/invite/');

/** Pages on a phone that show no bottom navigation. */
export const hidesBottomNav = (path: string) =>
  isDmPath(path) || path.startsWith('/settings') || /^\/servers\/[^/]+\/channels\//.test(path);

/** The server id of a server route, when the path is one. */
export function serverIdOfPath(path: string): string | null {
  const match = /^\/servers\/([^/]+)/.exec(path);
  return match && match[1] !== 'discover' ? decodeURIComponent(match[1]!) : null;
}
