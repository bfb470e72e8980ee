import { expect, it } from 'vitest';
import { resetUserScopedState } from '../../lib/userScope';
import { messageBuffersForServers, messageReconnectSources } from './provides';
import { getBuffer, messageState } from './state';
import { msg, PEER, readyWindow, useStoreFixture } from './storeTestKit';

useStoreFixture();

it('the channel store reads the newest server-known id and the count after a message', () => {
  readyWindow('c1', [msg(1), msg(2), msg(3), msg(4, { id: 'temp_9', _optimistic: true })]);
  messageState.activeChannelId = 'c1';
  const buffers = messageBuffersForServers;
  expect(buffers.lastMessageId('c1')).toBe('m3');
  expect(buffers.lastMessageId('none')).toBeNull();
  expect(buffers.countAfter('c1', 'm1')).toBe(3);
  expect(buffers.countAfter('c1', 'gone')).toBeNull();
  expect(buffers.activeChannelId()).toBe('c1');
});

it('the reconnect repair sees each buffer with its readiness and whether it holds the newest page', () => {
  readyWindow('c1', [msg(1)]);
  messageState.activeChannelId = 'c1';
  expect(messageReconnectSources.messageBuffers()).toEqual([
    { channelId: 'c1', isReady: true, hasMoreAfter: false },
  ]);
  expect(messageReconnectSources.activeChannelId()).toBe('c1');
});

it('a nickname change rewrites that user’s messages in that server only, side buffers too', () => {
  const mine = (n: number, serverId: string) => msg(n, { serverId, senderId: PEER, author: { name: 'Pat' } });
  const buffer = readyWindow('c1', [
    ...Array.from({ length: 200 }, (_, i) => mine(i, 's1')),
    mine(200, 's2'),
    msg(201, { serverId: 's1', senderId: 'u-x' }),
  ]);
  const version = buffer.version;
  messageBuffersForServers.updateSenderFields('s1', PEER, (m) => ({ senderName: `${m.authorName} (nick)` }));
  const all = [...buffer.olderBuffer.messages, ...buffer.messages];
  expect(all.filter((m) => m.senderName === 'Pat (nick)').map((m) => m.id)).toHaveLength(200);
  expect(all.find((m) => m.id === 'm200')?.senderName).toBe('Peer');
  expect(all.find((m) => m.id === 'm201')?.senderName).toBe('Peer');
  expect(buffer.version).toBeGreaterThan(version);
});

it('a change of user drops every buffer', () => {
  readyWindow('c1', [msg(1)]);
  resetUserScopedState();
  expect(getBuffer('c1')).toBeUndefined();
});
