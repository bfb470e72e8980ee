// The user's game or music activity: set and withdrawn by the client, ended by the server when the
// user's last gateway connection goes. Others see it only while the user is not invisible.
import { createHash } from 'node:crypto';
import { invalid, notFound, ok, type Reply } from '../http';
import { authed, type Route } from '../routes';
import { seenStatus, type UserRecord, type World } from '../world';
import { watchersOf } from './watchers';

const TYPES = new Set(['playing', 'listening', 'streaming', 'watching']);
const MAX_NAME = 128;
const APP_ID = /^\d{1,20}$/;
const ICON_HASH = /^[0-9a-fA-F]{32}$/;

export interface ActivityFields {
  activityName: string | null;
  activityType: string | null;
  activityStartedAt: string | null;
  activityAppId: string | null;
  activityIconHash: string | null;
}

const NO_ACTIVITY: ActivityFields = {
  activityName: null,
  activityType: null,
  activityStartedAt: null,
  activityAppId: null,
  activityIconHash: null,
};

/** The user's activity as presence fields; empty parts and no activity are null. */
export function activityFields(world: World, userId: string): ActivityFields {
  const activity = world.activities.of(userId);
  if (!activity) return NO_ACTIVITY;
  return {
    activityName: activity.name,
    activityType: activity.type,
    activityStartedAt: activity.startedAt,
    activityAppId: activity.appId || null,
    activityIconHash: activity.iconHash || null,
  };
}

/** What another user may see of the activity: nothing of an invisible user. */
export function seenActivity(world: World, user: UserRecord): ActivityFields {
  return user.statusType === 'invisible' ? NO_ACTIVITY : activityFields(world, user.id);
}

function publishActivity(world: World, userId: string): void {
  const user = world.users.get(userId);
  if (!user) return;
  const activity = activityFields(world, userId);
  const { isOnline, statusType } = user;
  const own = { userId, isOnline, statusType, ...activity };
  // An invisible user's others already see offline, and must learn nothing more.
  const seen = user.statusType === 'invisible' ? null : { userId, ...seenStatus(user), ...activity };
  for (const watcher of watchersOf(world, userId)) {
    if (watcher === userId) world.publish(watcher, 'PRESENCE_UPDATE', own);
    else if (seen) world.publish(watcher, 'PRESENCE_UPDATE', seen);
  }
}

/** Ends the user's activity when there is one, telling everyone who saw it. */
export function endActivity(world: World, userId: string): void {
  if (world.activities.end(userId, new Date().toISOString())) publishActivity(world, userId);
}

function optionalMatch(value: unknown, pattern: RegExp): string | null {
  if (value === undefined || value === null || value === '') return '';
  return typeof value === 'string' && pattern.test(value) ? value : null;
}

// Colours from the hash: a stand-in icon that differs by game, drawn from validated hex only.
function gameIcon(iconHash: string): Reply {
  const digest = createHash('sha256').update(iconHash.toLowerCase()).digest('hex');
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">' +
    `<rect width="64" height="64" rx="14" fill="#${digest.slice(0, 6)}"/>` +
    `<circle cx="32" cy="32" r="16" fill="#${digest.slice(6, 12)}"/></svg>`;
  return {
    status: 200,
    content: { type: 'image/svg+xml', data: svg },
    headers: { 'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'public, max-age=86400' },
  };
}

export const activityRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: '/api/users/activity',
    handle: authed(({ body, userId, world }) => {
      const { name, type } = body;
      if (typeof name !== 'string' || name.trim() === '' || [...name].length > MAX_NAME) {
        return invalid(`name must be text of 1 to ${MAX_NAME} characters`);
      }
      if (typeof type !== 'string' || !TYPES.has(type)) {
        return invalid('type must be playing, listening, streaming or watching');
      }
      const appId = optionalMatch(body.appId, APP_ID);
      if (appId === null) return invalid('appId must be empty or digits');
      const iconHash = optionalMatch(body.iconHash, ICON_HASH);
      if (iconHash === null) return invalid('iconHash must be empty or 32 hexadecimal digits');
      if (!world.users.has(userId)) return invalid('Unknown user');
      world.activities.set(userId, { name, type, appId, iconHash: iconHash.toLowerCase() }, new Date().toISOString());
      publishActivity(world, userId);
      return ok({ success: true, activity: activityFields(world, userId) });
    }),
  },
  {
    method: 'DELETE',
    path: '/api/users/activity',
    handle: authed(({ userId, world }) => {
      endActivity(world, userId);
      return ok({ success: true });
    }),
  },
  {
    method: 'GET',
    path: '/api/game-icon/:appId/:iconHash',
    handle: ({ params }) => {
      const { appId = '', iconHash = '' } = params;
      if (!APP_ID.test(appId) || !ICON_HASH.test(iconHash)) return notFound('Game icon');
      return gameIcon(iconHash);
    },
  },
];
