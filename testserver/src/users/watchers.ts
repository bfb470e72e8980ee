import type { World } from '../world';

/** Everyone who sees the user's presence: the user, each member of the user's servers and each
 * friend, once each. */
export function watchersOf(world: World, userId: string): Set<string> {
  const watchers = new Set([userId]);
  for (const server of world.servers.ofUser(userId)) {
    for (const member of server.members) watchers.add(member);
  }
  for (const friend of world.social.friendsOf(userId)) watchers.add(friend);
  return watchers;
}
