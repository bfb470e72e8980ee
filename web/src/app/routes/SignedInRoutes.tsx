// Routes of a signed-in user, all under one error boundary.
import { Navigate, Route, Routes, useLocation } from 'react-router';
import { UserInfoPanel } from '../../features/userPanel';
import { ErrorBoundary } from '../boot/ErrorBoundary';
import { Layout } from '../frame/Layout';
import { openServerDialog } from '../frame/slots';
import { Page, type PageName } from '../pages';
import { LegacyServerRedirect } from './redirects';

const OUTSIDE_FRAME: readonly [string, PageName][] = [
  ['/reset-password', 'Reset Password'],
  ['/verify-email', 'Email Verification'],
];

const IN_FRAME: readonly [string, PageName][] = [
  ['/invite/:inviteCode', 'Invite'],
  ['/event_join', 'Event'],
  ['/settings/*', 'Settings'],
  ['/profile/:userId', 'Profile'],
  ['/servers/discover', 'Server Discovery'],
  ['/bot-discovery', 'Bot Discovery'],
  ['/app-discovery', 'App Discovery'],
  ['/saved-messages', 'Saved Messages'],
  ['/vpn', 'VPN'],
  ['/oauth2/authorize', 'OAuth Authorization'],
  ['/oauth2/callback', 'OAuth Callback'],
  ['/servers/:serverId', 'Server'],
  ['/servers/:serverId/channels/:channelId', 'Server'],
  ['/servers/:serverId/settings', 'Server Settings'],
  ['/servers/:serverId/rules', 'Server Rules'],
  ['/servers/:serverId/visibility', 'Server Visibility'],
  ['/servers/:serverId/members', 'Server Members'],
  ['/servers/:serverId/bots', 'Server Bots'],
  ['/servers/:serverId/bans', 'Server Bans'],
  ['/servers/:serverId/invites', 'Server Invites'],
  ['/servers/:serverId/notifications', 'Server Notifications'],
  ['/servers/:serverId/edit', 'Server Edit'],
];

/** A signed-in visit to the sign-in page only shows it for an OAuth hand-back. */
function SignedInLogin() {
  const { search } = useLocation();
  return search.includes('return_to=') ? <Page name="Login" /> : <Navigate to="/dashboard" replace />;
}

/**
 * The frame with its slots filled: the user panel at the foot of the home sidebar and the
 * dialog behind the rail's "Add a Server" (see frame/slots.ts).
 */
function FramedLayout() {
  return <Layout userPanel={<UserInfoPanel />} onAddServer={openServerDialog} />;
}

const routed = (table: readonly [string, PageName][]) =>
  table.map(([path, name]) => <Route key={path} path={path} element={<Page name={name} />} />);

export default function SignedInRoutes() {
  return (
    <ErrorBoundary name="Routes">
      <Routes>
        {routed(OUTSIDE_FRAME)}
        <Route path="/login" element={<SignedInLogin />} />
        <Route path="/register" element={<Navigate to="/dashboard" replace />} />
        <Route element={<FramedLayout />}>
          <Route path="/dashboard" element={<Page name="Dashboard" />} />
          {/* The frame itself shows the one DM page of every DM route. */}
          <Route path="/dm/:dmId" element={null} />
          {routed(IN_FRAME)}
        </Route>
        <Route path="/server/*" element={<LegacyServerRedirect />} />
        <Route path="*" element={<Navigate to="/dashboard" replace />} />
      </Routes>
    </ErrorBoundary>
  );
}
