// REST routes of the platform. Paths are the web client's endpoint table's.
import { failure, ok } from './http';
import { isId } from './ids';
import type { Route } from './routes';
import type { UserRecord } from './world';

function profileOf(user: UserRecord) {
  const { email: _email, ...profile } = user;
  return { ...profile, $id: user.id };
}

export const restRoutes: readonly Route[] = [
  {
    method: 'GET',
    path: '/get_profile',
    auth: true,
    handle({ url, world }) {
      const userId = url.searchParams.get('userId');
      if (userId === null) return failure(400, 'userId is required', 'invalid_request');
      if (!isId(userId)) return failure(400, 'Invalid user id', 'invalid_request');
      const user = world.users.get(userId);
      if (!user) return failure(404, 'User not found', 'not_found');
      return ok(profileOf(user));
    },
  },
];
