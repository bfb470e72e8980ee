// The user's presence status and custom status. A change reaches the user's own clients and every
// member of a server the user is in; others see an invisible user as offline.
import { invalid, ok } from '../http';
import { authed, type Route } from '../routes';
import { seenStatus, type World } from '../world';

const STATUSES = new Set(['online', 'idle', 'dnd', 'invisible']);
const MAX_TEXT = 128;
const MAX_EMOJI = 64;

function optionalText(value: unknown, max: number): string | null {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' && [...value].length <= max ? value : null;
}

/** Everyone who sees the user: the user and each member of the user's servers, once each. */
function watchersOf(world: World, userId: string): Set<string> {
  const watchers = new Set([userId]);
  for (const server of world.servers.ofUser(userId)) {
    for (const member of server.members) watchers.add(member);
  }
  for (const friend of world.social.friendsOf(userId)) watchers.add(friend);
  return watchers;
}

export const statusRoutes: readonly Route[] = [
  {
    method: 'PUT',
    path: '/api/users/status/custom',
    handle: authed(({ body, userId, world }) => {
      const { statusType } = body;
      if (typeof statusType !== 'string' || !STATUSES.has(statusType)) {
        return invalid('statusType must be online, idle, dnd or invisible');
      }
      const statusText = optionalText(body.statusText, MAX_TEXT);
      if (statusText === null) return invalid(`statusText must be text of at most ${MAX_TEXT} characters`);
      const statusEmoji = optionalText(body.statusEmoji, MAX_EMOJI);
      if (statusEmoji === null) return invalid(`statusEmoji must be text of at most ${MAX_EMOJI} characters`);
      const user = world.users.get(userId);
      if (!user) return invalid('Unknown user');
      const isOnline = statusType !== 'invisible';
      Object.assign(user, { statusType, statusText, statusEmoji, isOnline });
      const own = { userId, isOnline, statusType, statusText, statusEmoji };
      // Others must not tell an invisible user from one who is offline.
      const seen = { userId, ...seenStatus(user) };
      for (const watcher of watchersOf(world, userId)) {
        world.publish(watcher, 'PRESENCE_UPDATE', watcher === userId ? own : seen);
      }
      return ok({ success: true, statusType, statusText, statusEmoji });
    }),
  },
];
