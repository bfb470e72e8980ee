// REST routes of the platform. Paths are the web client's endpoint table's.
import { mailRoutes } from './auth/mail';
import { updateRoutes } from './update/routes';
import { authRoutes } from './auth/routes';
import { callRoutes } from './calls/routes';
import { securityRoutes } from './auth/security';
import { invalid, notFound, ok, type Reply } from './http';
import { isId } from './ids';
import { authed, type Route } from './routes';
import { layoutRoutes } from './channels/layout';
import { channelRoutes } from './channels/routes';
import { memberRoutes } from './members/memberList';
import { nicknameRoutes } from './members/nickname';
import { conversationRoutes } from './messages/conversations';
import { channelMessageRoutes } from './messages/channelOps';
import { messageRoutes } from './messages/routes';
import { pageRoutes } from './pages';
import { searchRoutes } from './search/routes';
import { serverRoutes } from './servers/routes';
import { socialRoutes } from './social/routes';
import { profileRoutes } from './users/profile';
import { profileFileRoutes } from './users/profileFiles';
import { activityFields, activityRoutes, seenActivity } from './users/activity';
import { statusRoutes } from './users/status';
import { publicProfile, type World } from './world';

/** A user's public profile; the caller's own also says whether its e-mail is confirmed. */
function profile(world: World, userId: string, callerId: string): Reply {
  if (!isId(userId)) return invalid('Invalid user id');
  const user = world.users.get(userId);
  if (!user) return notFound('User');
  const own = userId === callerId ? { emailVerified: !world.mail.unverified.has(userId) } : {};
  const activity = userId === callerId ? activityFields(world, userId) : seenActivity(world, user);
  const visible = userId === callerId || user.statusType !== 'invisible';
  const recentActivities = visible ? world.activities.recent(userId) : [];
  return ok({ ...publicProfile(user), ...activity, recentActivities, ...own });
}

export const restRoutes: readonly Route[] = [
  ...authRoutes,
  ...securityRoutes,
  ...serverRoutes,
  ...mailRoutes,
  ...layoutRoutes,
  ...channelRoutes,
  ...memberRoutes,
  ...nicknameRoutes,
  // Before the message routes: "/api/dm/:peerId" would take "conversations" for a peer.
  ...conversationRoutes,
  ...messageRoutes,
  ...channelMessageRoutes,
  ...callRoutes,
  ...pageRoutes,
  ...statusRoutes,
  ...activityRoutes,
  ...searchRoutes,
  ...profileRoutes,
  ...socialRoutes,
  ...profileFileRoutes,
  ...updateRoutes,
  {
    method: 'GET',
    path: '/get_profile',
    handle: authed(({ url, world, userId: callerId }) => {
      const userId = url.searchParams.get('userId');
      if (userId === null) return invalid('userId is required');
      return profile(world, userId, callerId);
    }),
  },
  {
    method: 'GET',
    path: '/get_profile/:userId',
    handle: authed(({ params, world, userId }) => profile(world, params.userId as string, userId)),
  },
];
