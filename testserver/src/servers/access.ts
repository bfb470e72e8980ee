// The caller's server and its rights, for the REST operations and gateway messages that act on
// one; and telling its members of a change.
import { forbidden, notFound, type Reply } from '../http';
import { isId } from '../ids';
import type { JsonObject } from '../routes';
import type { World } from '../world';
import { may, type ServerRecord } from './store';

/** A right the caller must hold, and the refusal when it does not. */
export interface Need {
  right: Parameters<typeof may>[2];
  refusal: string;
}

/** The server with this id when the caller is a member of it. */
export function memberServer(
  world: World,
  serverId: unknown,
  userId: string,
): ServerRecord | undefined {
  if (!isId(serverId)) return undefined;
  const server = world.servers.servers.get(serverId);
  return server?.members.includes(userId) ? server : undefined;
}

/** The caller's server, holding the right when one is needed. */
export function callerServer(
  world: World,
  serverId: unknown,
  userId: string,
  need?: Need,
): ServerRecord | Reply {
  const server = memberServer(world, serverId, userId);
  // Outsiders learn nothing of a server's existence.
  if (!server) return notFound('Server');
  if (need && !may(server, userId, need.right)) return forbidden(need.refusal);
  return server;
}

export function toMembers(world: World, server: ServerRecord, event: string, payload: JsonObject) {
  for (const member of server.members) world.publish(member, event, payload);
}
