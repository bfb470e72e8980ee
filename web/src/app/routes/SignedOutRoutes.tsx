// Routes while nobody is signed in.
import { Navigate, Route, Routes } from 'react-router';
import { Page, type PageName } from '../pages';
import { ServerPreviewRedirect } from './redirects';

const SIGNED_OUT_PAGES: readonly [string, PageName][] = [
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

export default function SignedOutRoutes() {
  return (
    <Routes>
      {SIGNED_OUT_PAGES.map(([path, name]) => (
        <Route key={path} path={path} element={<Page name={name} />} />
      ))}
      <Route path="/servers/:serverId/*" element={<ServerPreviewRedirect />} />
      <Route path="*" element={<Navigate to="/login" replace />} />
    </Routes>
  );
}
