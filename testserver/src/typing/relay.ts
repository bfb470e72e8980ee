// Typing signals: a start or stop from one client goes to the others who see the conversation.
// Who is typing, and under which names, comes from the server's own records, never the message.
import type { ClientMessageHandler } from '../gateway/gateway';
import { isReply } from '../http';
import { audienceOf, channelPlace, directPlace } from '../messages/access';
import type { World } from '../world';

function names(world: World, userId: string) {
  const user = world.users.get(userId);
  return { userName: user?.username ?? '', displayName: user?.name || user?.username || '', userAvatar: user?.avatarUrl ?? '' };
}

function toChannel(world: World, userId: string, channelId: unknown, event: string, extra: object) {
  const place = channelPlace(world, channelId, userId);
  if (isReply(place) || place.kind !== 'channel') return;
  for (const member of audienceOf(place)) {
    if (member !== userId) world.publish(member, event, { channelId: place.channelId, userId, ...extra });
  }
}

function toPeer(world: World, userId: string, recipientId: unknown, event: string, extra: object) {
  const place = directPlace(world, recipientId, userId);
  if (isReply(place) || recipientId === userId) return;
  world.publish(recipientId as string, event, { userId, ...extra });
}

export function typingHandlers(world: World): Map<string, ClientMessageHandler> {
  return new Map<string, ClientMessageHandler>([
    ['startTyping', (userId, payload) => toChannel(world, userId, payload.channelId, 'TYPING_START', names(world, userId))],
    ['stopTyping', (userId, payload) => toChannel(world, userId, payload.channelId, 'TYPING_STOP', {})],
    ['startDMTyping', (userId, payload) => toPeer(world, userId, payload.recipientId, 'DM_TYPING_START', names(world, userId))],
    ['stopDMTyping', (userId, payload) => toPeer(world, userId, payload.recipientId, 'DM_TYPING_STOP', {})],
  ]);
}
