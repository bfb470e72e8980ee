// The user's presence status and custom status. A change reaches the user's own clients and every
// member of a server the user is in; others see an invisible user as offline.
import { invalid, ok } from '../http';
import { authed, type JsonObject, type Route } from '../routes';
import { seenStatus } from '../world';
import { seenActivity } from './activity';
import { watchersOf } from './watchers';

const STATUSES = new Set(['online', 'idle', 'dnd', 'invisible']);
const MAX_TEXT = 128;
const MAX_EMOJI = 64;

/** The field's new value: an absent key keeps the stored one, null clears it; null if refused. */
function optionalText(body: JsonObject, key: string, max: number, stored: string | undefined): string | null {
  if (!Object.hasOwn(body, key)) return stored ?? '';
  const value = body[key];
  if (value === null) return '';
  return typeof value === 'string' && [...value].length <= max ? value : null;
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
      const user = world.users.get(userId);
      if (!user) return invalid('Unknown user');
      const statusText = optionalText(body, 'statusText', MAX_TEXT, user.statusText);
      if (statusText === null) return invalid(`statusText must be text of at most ${MAX_TEXT} characters`);
      const statusEmoji = optionalText(body, 'statusEmoji', MAX_EMOJI, user.statusEmoji);
      if (statusEmoji === null) return invalid(`statusEmoji must be text of at most ${MAX_EMOJI} characters`);
      const isOnline = statusType !== 'invisible';
      Object.assign(user, { statusType, statusText, statusEmoji, isOnline });
      const own = { userId, isOnline, statusType, statusText, statusEmoji };
      // Others must not tell an invisible user from one who is offline; coming back shows the
      // activity again.
      const seen = { userId, ...seenStatus(user), ...(isOnline ? seenActivity(world, user) : {}) };
      for (const watcher of watchersOf(world, userId)) {
        world.publish(watcher, 'PRESENCE_UPDATE', watcher === userId ? own : seen);
      }
      return ok({ success: true, statusType, statusText, statusEmoji });
    }),
  },
];
