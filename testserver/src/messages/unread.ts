// The server keeps unread counts itself: a message in a channel raises every other member's.
import { unreadOf, type ServerRecord } from '../servers/store';
import type { World } from '../world';

/** A message arrived in a channel: every other member's count rises, and each is told. */
export function noteNewMessage(world: World, server: ServerRecord, channelId: string, authorId: string) {
  for (const member of server.members) {
    if (member === authorId) continue;
    const own = unreadOf(server, member);
    own.set(channelId, (own.get(channelId) ?? 0) + 1);
    world.publish(member, 'UNREAD_COUNT_UPDATE', {
      channelId,
      serverId: server.id,
      action: 'increment',
      contentType: 'channel',
    });
  }
}
