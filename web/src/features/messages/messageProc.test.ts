import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../lib/records/types';
import type { RouterContext } from '../../realtime/eventRouter';
import { authState } from '../auth';
import { serverStoreState } from '../servers';
import { messagePorts, type ConversationLastMessage } from './ports';
import { messageProc } from './messageProc';
import { getBuffer, messageState } from './state';
import {
  at,
  fakeServer,
  ME,
  msg,
  PEER,
  readyWindow,
  settle,
  silentMessagePorts,
  type FakeServer,
  useStoreFixture,
} from './storeTestKit';
import type { Message } from './types';
import { appendOptimisticMessage } from './window';
import { routed } from '../../realtime/testing/routed';

const ctx: RouterContext = { userId: ME, queryClient: null };

function conversations(update: (peer: string, last: ConversationLastMessage) => unknown): void {
  messagePorts.set(
    silentMessagePorts({ conversations: { updateConversationLastMessage: (peer, last) => void update(peer, last) } }),
  );
}
let server: FakeServer;

useStoreFixture();
beforeEach(() => {
  vi.setSystemTime(new Date(at(1000)));
  server = fakeServer();
  conversations(() => undefined);
});

async function emit(event: keyof typeof messageProc, payload: unknown): Promise<void> {
  await routed(messageProc, event, payload, ctx);
  await settle();
}

const ids = (list: readonly Message[] | undefined) => (list ?? []).map((m) => m.id);

function cacheUser(id: string, name: string, avatarUrl: string): void {
  authState.userCache[id] = { id, $id: id, name, username: `${name.toLowerCase()}1`, avatarUrl } as User;
  authState.userCacheExpiry[id] = Date.now() + 60_000;
}

describe('MESSAGE_CREATE, direct', () => {
  it.each([
    ['from the peer goes to the sender', { senderId: PEER, receiverId: ME }, PEER],
    ['sent by me from another device goes to the receiver', { senderId: ME, receiverId: PEER }, PEER],
  ])('%s', async (_case, parties, key) => {
    readyWindow(key, [], true);
    await emit('MESSAGE_CREATE', {
      id: 'd1',
      isDirect: true,
      content: 'hi',
      createdAt: at(1),
      senderName: 'Pat',
      senderAvatar: 'p.png',
      ...parties,
    });
    expect(ids(getBuffer(key)?.messages)).toEqual(['d1']);
  });

  it('a missing id and time are made up; a missing name and avatar come from the profile', async () => {
    cacheUser(PEER, 'Pat', 'pat.png');
    readyWindow(PEER, [], true);
    await emit('MESSAGE_CREATE', {
      isDirect: true,
      senderId: PEER,
      receiverId: ME,
      content: 'hi',
      senderName: 'Unknown User',
      attachmentIds: ['https://files.example/a/b/photo.png', 'f-2'],
    });
    const [message] = getBuffer(PEER)?.messages ?? [];
    expect(message?.id).toMatch(new RegExp(`^${PEER}-${ME}-\\d+-[0-9a-z]{8}$`));
    expect(message).toMatchObject({
      createdAt: at(1000),
      senderName: 'Pat',
      senderAvatar: 'pat.png',
      senderUsername: 'pat1',
      senderIsBot: false,
      attachments: [
        { url: 'https://files.example/a/b/photo.png', filename: 'photo.png', size: 0 },
        { url: 'f-2', filename: 'File', size: 0 },
      ],
    });
  });

  it('a profile look-up never lets a later message overtake the one waiting for it', async () => {
    const handed: string[] = [];
    conversations((_peer, last) => handed.push(`${last.id}:${last.senderName}`));
    readyWindow(PEER, [], true);
    server.hold = true;
    const base = { isDirect: true, senderId: PEER, receiverId: ME, content: 'x', createdAt: at(1) };
    const first = routed(messageProc, 'MESSAGE_CREATE', { ...base, id: 'd1', senderName: 'Unknown' }, ctx);
    await emit('MESSAGE_CREATE', { ...base, id: 'd2', createdAt: at(2), senderName: 'Pat', senderAvatar: 'p.png' });
    expect(ids(getBuffer(PEER)?.messages)).toEqual(['d1', 'd2']);
    server.release();
    await first;
    await settle();
    expect(getBuffer(PEER)?.messages[0]).toMatchObject({ senderName: `Name of ${PEER}`, senderAvatar: `${PEER}.png` });
    expect(handed).toEqual(['d2:Pat', `d1:Name of ${PEER}`]);
  });

  it('my reconciled copy keeps the name it was sent with', async () => {
    readyWindow(PEER, [], true);
    const nonce = 'temp_1_abcdefghi';
    appendOptimisticMessage(PEER, {
      id: nonce, _tempId: nonce, _nonce: nonce, _optimistic: true, channelId: 'dm', senderId: ME,
      senderName: 'Me', senderAvatar: 'me.png', content: 'x', createdAt: at(1),
    });
    await emit('MESSAGE_CREATE', { id: 'd1', isDirect: true, senderId: ME, receiverId: PEER, content: 'x', createdAt: at(2), nonce });
    expect(getBuffer(PEER)?.messages).toEqual([
      expect.objectContaining({ id: 'd1', senderName: 'Me', senderAvatar: 'me.png', nonce }),
    ]);
  });

  it('a message from the peer and one of mine go to the conversation list, mine without my name', async () => {
    const handed: unknown[] = [];
    conversations((peer, last) => handed.push([peer, last.id, last.senderName]));
    readyWindow(PEER, [], true);
    const base = { isDirect: true, content: 'x', senderName: 'A', senderAvatar: 'a.png', createdAt: at(1) };
    await emit('MESSAGE_CREATE', { ...base, id: 'd1', senderId: PEER, receiverId: ME });
    await emit('MESSAGE_CREATE', { ...base, id: 'd2', senderId: ME, receiverId: PEER });
    expect(handed).toEqual([[PEER, 'd1', 'A'], [PEER, 'd2', null]]);
  });

  it('the open conversation is acknowledged 3 s after a message from the peer', async () => {
    readyWindow(PEER, [], true);
    messageState.activeChannelId = PEER;
    serverStoreState.dmUnreadCounts = { [PEER]: 2 };
    await emit('MESSAGE_CREATE', {
      id: 'd1', isDirect: true, senderId: PEER, receiverId: ME, senderName: 'A', senderAvatar: 'a', createdAt: at(1),
    });
    expect(serverStoreState.dmUnreadCounts[PEER]).toBeUndefined();
    await vi.advanceTimersByTimeAsync(3000);
    expect(server.requests.map((r) => [r.path, r.body])).toEqual([
      ['/api/unread/ack', { channelId: PEER, messageId: 'd1', isDm: true }],
    ]);
  });
});

describe('MESSAGE_CREATE, channel', () => {
  it('sender fields come from the author; a payload without channelId is ignored', async () => {
    readyWindow('c1', []);
    await emit('MESSAGE_CREATE', {
      id: 'x1', senderId: PEER, content: 'a', createdAt: at(1),
      author: { displayName: 'Nick', name: 'Pat', username: 'pat', avatarUrl: 'a.png', isBot: true },
    });
    await emit('MESSAGE_CREATE', { id: 'm1', channelId: 'c1', senderId: PEER, content: 'a', createdAt: at(1),
      author: { displayName: 'Nick', name: 'Pat', username: 'pat', avatarUrl: 'a.png', isBot: true } });
    await emit('MESSAGE_CREATE', { id: 'm2', channelId: 'c1', senderId: PEER, content: 'b' });
    const [first, second] = getBuffer('c1')?.messages ?? [];
    expect(first).toMatchObject({ senderName: 'Nick', senderAvatar: 'a.png', senderUsername: 'pat', senderIsBot: true });
    expect(second).toMatchObject({ id: 'm2', senderName: 'Unknown User', createdAt: at(1000), attachments: [] });
    expect(getBuffer('c1')?.messages).toHaveLength(2);
  });
});

describe('edits, deletions and embeds', () => {
  it.each([
    ['a plain edit is marked edited', { content: 'new' }, true],
    ['a call message (by type) keeps isEdited unset', { messageType: 'call', content: 'new' }, undefined],
    ['a call message (by call data) keeps isEdited unset', { callData: { status: 'ended' }, isEdited: true }, undefined],
  ])('%s', async (_case, patch, edited) => {
    readyWindow('c1', [msg(1)]);
    await emit('MESSAGE_UPDATE', { id: 'm1', channelId: 'c1', ...patch });
    expect(getBuffer('c1')?.messages[0]?.isEdited).toBe(edited);
  });

  it('a direct edit and deletion go to the other party’s buffer', async () => {
    readyWindow(PEER, [msg(1), msg(2)], true);
    await emit('MESSAGE_UPDATE', { id: 'm1', isDirect: true, senderId: ME, receiverId: PEER, content: 'new' });
    await emit('MESSAGE_DELETE', { id: 'm2', isDirect: true, senderId: PEER, receiverId: ME });
    expect(getBuffer(PEER)?.messages).toEqual([expect.objectContaining({ id: 'm1', content: 'new', isEdited: true })]);
  });

  it('bulk deletion and embeds', async () => {
    readyWindow('c1', [msg(1), msg(2), msg(3)]);
    await emit('MESSAGE_DELETE_BULK', { channelId: 'c1', messageIds: [] });
    expect(getBuffer('c1')?.messages).toHaveLength(3);
    await emit('MESSAGE_DELETE_BULK', { channelId: 'c1', messageIds: ['m1', 'm3'] });
    await emit('MESSAGE_EMBEDS_UPDATE', { channelId: 'c1', messageId: 'm2', embeds: [{ url: 'u' }], isNsfw: true });
    expect(getBuffer('c1')?.messages).toEqual([
      expect.objectContaining({ id: 'm2', embeds: [{ url: 'u' }], isNsfw: true }),
    ]);
  });
});

describe('reactions', () => {
  it('apply to the named buffer even when another conversation is open', async () => {
    readyWindow('c1', [msg(1)]);
    readyWindow(PEER, [msg(7)], true);
    messageState.activeChannelId = 'c2';
    await emit('MESSAGE_REACTION_ADD', { channelId: 'c1', messageId: 'm1', reactionType: '👍', userId: 'u2' });
    await emit('MESSAGE_REACTION_ADD', {
      messageId: 'm7', reactionType: '🎉', userId: PEER, displayName: 'Pat', isDirect: true, senderId: ME, receiverId: PEER,
    });
    expect(getBuffer('c1')?.messages[0]?.reactions).toEqual({ '👍': [{ userId: 'u2', userName: 'Unknown' }] });
    expect(getBuffer(PEER)?.messages[0]?.reactions).toEqual({ '🎉': [{ userId: PEER, userName: 'Pat' }] });

    await emit('MESSAGE_REACTION_REMOVE', { channelId: 'c1', messageId: 'm1', reactionType: '👍', userId: 'u2' });
    expect(getBuffer('c1')?.messages[0]?.reactions).toEqual({});
  });

  it('remove-all and remove-emoji clear the named message', async () => {
    const reactions = { '👍': [{ userId: 'u2', userName: 'B' }], '🎉': [{ userId: 'u3', userName: 'C' }] };
    readyWindow('c1', [msg(1, { reactions }), msg(2, { reactions })]);
    await emit('MESSAGE_REACTION_REMOVE_EMOJI', { channelId: 'c1', messageId: 'm1', reactionType: '👍' });
    await emit('MESSAGE_REACTION_REMOVE_ALL', { channelId: 'c1', messageId: 'm2' });
    expect(getBuffer('c1')?.messages.map((m) => m.reactions)).toEqual([{ '🎉': reactions['🎉'] }, {}]);
  });
});

describe('acks and sync', () => {
  it('MESSAGE_ACK of my own read elsewhere clears the direct count and moves the read pointer', async () => {
    serverStoreState.dmUnreadCounts = { [PEER]: 4 };
    await emit('MESSAGE_ACK', { channelId: PEER, messageId: 'm9', userId: ME, isDm: true });
    expect(serverStoreState.dmUnreadCounts[PEER]).toBeUndefined();
    expect(serverStoreState.localReadMessageIds[PEER]).toBe('m9');
  });

  it('SESSION_FULL_SYNC catches up the active buffer only', async () => {
    readyWindow('c1', [msg(1)]);
    readyWindow('c2', [msg(2)]);
    messageState.activeChannelId = 'c2';
    await emit('SESSION_FULL_SYNC', {});
    expect(server.requests.map((r) => r.path)).toEqual(['/api/messages/c2']);
  });

  it('a failing handler is logged and never throws into the router', async () => {
    readyWindow('c1', [msg(1)]);
    await expect(emit('MESSAGE_UPDATE', null)).resolves.toBeUndefined();
    // Straight to the handler: the router's schema would refuse this payload before it.
    const throwing = { isDirect: true, get senderId(): string { throw new Error('bad'); } };
    await expect(messageProc.MESSAGE_CREATE?.(throwing, ctx)).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalled();
  });
});
