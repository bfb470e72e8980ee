// The pages of the signed-out route table, by path, and the page a signed-out visit to a path
// shows first (anything unknown redirects to the sign-in page).
import { matchPath } from 'react-router';
import type { PageName } from '../pages';

export const SIGNED_OUT_PAGES: readonly [string, PageName][] = [
  ['/login', 'Login'],
  ['/register', 'Register'],
  ['/forgot-password', 'Forgot Password'],
  ['/reset-password', 'Reset Password'],
  ['/verify-email', 'Email Verification'],
  ['/oauth2/callback', 'OAuth Callback'],
  ['/oauth2/authorize', 'OAuth Authorization'],
  ['/event_join', 'Event'],
  ['/invite/:inviteCode', 'Invite'],
  ['/profile/:userId', 'Profile'],
];

export const SERVER_PREVIEW_PATH = '/servers/:serverId/*';

/** The page a signed-out visit to `pathname` shows; null for the server preview's redirect. */
export function signedOutPageAt(pathname: string): PageName | null {
  const page = SIGNED_OUT_PAGES.find(([path]) => matchPath(path, pathname));
  if (page) return page[1];
  return matchPath(SERVER_PREVIEW_PATH, pathname) ? null : 'Login';
}
