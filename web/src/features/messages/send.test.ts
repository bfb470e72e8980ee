import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { authState } from '../auth';
import { storeSession } from '../auth/storage';
import { tokenFor } from '../auth/testKit';
import { serverStoreState } from '../servers';
import { receiveRealtimeMessage } from './realtimeOps';
import { cancelOptimisticMessage, retryMessage, sendMessage, sendWhenQueued } from './send';
import {
  advance,
  message,
  readyBuffer,
  request,
  sent,
  setOnline,
  settle,
  setUp,
  tearDown,
  windowAt,
  windowOf,
} from './sendTestKit';
import type { SendResult } from './types';

beforeEach(setUp);
afterEach(tearDown);

const payload = { content: 'hello', channelId: 'c1', serverId: 's1' };

function track(promise: Promise<SendResult>) {
  const outcome: { result?: SendResult } = {};
  void promise.then((result) => {
    outcome.result = result;
  });
  return outcome;
}

const answerOf = (nonce: string) => ({
  id: 'm1',
  channelId: 'c1',
  serverId: 's1',
  senderId: 'u-me',
  content: 'hello',
  createdAt: '2026-03-01T10:00:05.000Z',
  nonce,
});

describe('the optimistic copy', () => {
  it.each([
    ['no channel', { content: 'x' }, 'No channel ID'],
    ['a direct message without receiver', { content: 'x', channelId: 'c1', isDirect: true }, 'No channel ID'],
    ['a conversation that is not loaded', { content: 'x', channelId: 'c9' }, 'Buffer not found'],
  ])('%s is refused', async (_name, body, error) => {
    expect(await sendMessage(body)).toEqual({ success: false, error });
    expect(sent).toHaveLength(0);
  });

  it('carries the member nickname and avatar of the server, placeholders and the nonce', async () => {
    serverStoreState.myMemberData = { s1: { nickname: 'Captain', avatarUrl: 'member.png' } };
    void sendMessage(payload, ['f1', 'f2']);
    await settle();
    const copy = windowAt('c1', 0);
    expect(copy).toMatchObject({
      _optimistic: true,
      _status: 'sending',
      id: copy._nonce,
      _tempId: copy._nonce,
      senderId: 'u-me',
      senderName: 'Captain',
      senderAvatar: 'member.png',
      senderUsername: 'ana',
      createdAt: '2026-03-01T10:00:00.000Z',
      attachments: [
        { fileId: 'f1', filename: 'Attachment 1', isPlaceholder: true, url: null },
        { fileId: 'f2', filename: 'Attachment 2', isPlaceholder: true, url: null },
      ],
      _originalAttachmentUrls: ['f1', 'f2'],
    });
    expect(copy._nonce).toMatch(/^temp_\d+_[0-9a-z]{9}$/);
  });

  it('a direct message goes into the peer buffer with the user name', async () => {
    readyBuffer('u-peer', [], true);
    void sendMessage({ content: 'hi', channelId: '', isDirect: true, receiverId: 'u-peer' });
    await settle();
    expect(windowAt('u-peer', 0)).toMatchObject({ senderName: 'Ana', senderAvatar: 'me.png' });
    expect(request(0).body).toMatchObject({ isDirect: true, receiverId: 'u-peer' });
  });
});

describe('the answer and the realtime echo', () => {
  it.each(['answer first', 'echo first'])(
    '%s: one message, in the place and at the time of the copy',
    async (order) => {
      const outcome = track(sendMessage(payload));
      await settle();
      const copy = windowAt('c1', 0);
      const nonce = copy._nonce as string;
      const later = message('m2', 1);
      receiveRealtimeMessage('c1', later, false);
      const echo = () => receiveRealtimeMessage('c1', answerOf(nonce), true);
      if (order === 'echo first') echo();
      request(0).answer(200, answerOf(nonce));
      await settle();
      if (order === 'answer first') echo();
      expect(windowOf('c1').map((m) => m.id)).toEqual(['m1', 'm2']);
      const sentMessage = windowAt('c1', 0);
      expect(sentMessage._sortAt ?? sentMessage.createdAt).toBe(copy.createdAt);
      expect(sentMessage._optimistic).toBeUndefined();
      expect(outcome.result).toMatchObject({ success: true, message: { id: 'm1' } });
    },
  );
});

describe('retry', () => {
  async function failedSend(extra: Record<string, unknown> = {}) {
    void sendMessage({ ...payload, ...extra }, ['f1']);
    await settle();
    request(0).answer(400, { message: 'Bad request' });
    await settle();
    return windowAt('c1', 0);
  }

  it('posts the original request again through the queue under the same nonce', async () => {
    const copy = await failedSend({ stickerIds: ['st1'], suppressNotifications: true });
    const outcome = track(retryMessage(copy._tempId as string));
    await settle();
    expect(windowAt('c1', 0)._status).toBe('sending');
    expect(sent).toHaveLength(2);
    expect(request(1).body).toEqual(request(0).body);
    request(1).answer(200, answerOf(copy._nonce as string));
    await settle();
    expect(outcome.result).toMatchObject({ success: true, message: { id: 'm1' } });
    expect(windowOf('c1').map((m) => m.id)).toEqual(['m1']);
  });

  it('a failed retry keeps the text and marks the copy failed with the new error', async () => {
    const copy = await failedSend();
    const outcome = track(retryMessage(copy._tempId as string));
    await settle();
    request(1).answer(503);
    await settle();
    expect(outcome.result).toEqual({ success: false, error: 'HTTP 503' });
    expect(windowOf('c1')).toEqual([
      expect.objectContaining({ content: 'hello', _status: 'failed', _errorMessage: 'HTTP 503' }),
    ]);
    void retryMessage(copy._tempId as string);
    await settle();
    expect(sent).toHaveLength(3);
  });

  it('a retry while the send still runs shares it and posts nothing more', async () => {
    const first = track(sendMessage(payload));
    await settle();
    const nonce = windowAt('c1', 0)._nonce as string;
    const second = track(retryMessage(nonce));
    await settle();
    expect(sent).toHaveLength(1);
    request(0).answer(200, answerOf(nonce));
    await settle();
    expect(second.result).toEqual(first.result);
  });

  it('an unknown copy is "Message not found"', async () => {
    expect(await retryMessage('temp_1_nothing')).toEqual({
      success: false,
      error: 'Message not found',
    });
  });
});

describe('cancel', () => {
  it('a copy cancelled while the token is refreshed is never posted', async () => {
    storeSession('refresh-1');
    authState.jwt = null;
    const outcome = track(sendMessage(payload));
    await settle();
    expect(request(0).path).toBe('/api/auth/refresh');
    cancelOptimisticMessage(windowAt('c1', 0)._nonce as string);
    request(0).answer(200, {
      success: true,
      accessToken: tokenFor(3600),
      refreshToken: 'refresh-2',
      sessionId: 's1',
    });
    await advance(1000);
    expect(sent.map((r) => r.path)).toEqual(['/api/auth/refresh']);
    expect(outcome.result).toEqual({ success: false, error: 'Cancelled' });
  });

  it('a queued copy is removed and never posted', async () => {
    setOnline(false);
    const outcome = track(sendMessage(payload));
    await settle();
    const nonce = windowAt('c1', 0)._nonce as string;
    expect(cancelOptimisticMessage(nonce)).toEqual({ success: true });
    await settle();
    setOnline(true);
    await advance(10_000);
    expect(sent).toHaveLength(0);
    expect(windowOf('c1')).toEqual([]);
    expect(outcome.result).toEqual({ success: false, error: 'Cancelled' });
  });

  it('a copy waiting for a retry is not posted again', async () => {
    const outcome = track(sendMessage(payload));
    await settle();
    const nonce = windowAt('c1', 0)._nonce as string;
    request(0).drop();
    await settle();
    cancelOptimisticMessage(nonce);
    await advance(10_000);
    expect(sent).toHaveLength(1);
    expect(outcome.result).toEqual({ success: false, error: 'Cancelled' });
  });

  it('a failed copy is removed and cannot be retried', async () => {
    void sendMessage(payload);
    await settle();
    request(0).answer(400, { message: 'Bad request' });
    await settle();
    const nonce = windowAt('c1', 0)._nonce as string;
    expect(cancelOptimisticMessage(nonce)).toEqual({ success: true });
    expect(windowOf('c1')).toEqual([]);
    expect(await retryMessage(nonce)).toEqual({ success: false, error: 'Message not found' });
  });
});

describe('a send the composer waits for', () => {
  it('resolves once the copy is queued, while offline, and the copy is posted when the network is back', async () => {
    setOnline(false);
    const result = await sendWhenQueued(payload);
    expect(result).toEqual({ success: true });
    expect(windowAt('c1', 0)._status).toBe('sending');
    expect(sent).toHaveLength(0);
    setOnline(true);
    await settle();
    expect(sent.map((r) => r.path)).toEqual(['/send_message']);
  });

  it('answers the refusal of a send that never reached the queue', async () => {
    expect(await sendWhenQueued({ content: 'x', channelId: 'c9' })).toEqual({ success: false, error: 'Buffer not found' });
  });
});
