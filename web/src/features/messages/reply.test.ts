import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fetchReplyMessage } from './reply';
import { message, readyBuffer, request, sent, settle, setUp, tearDown } from './sendTestKit';
import { clearAllMessages, messageState } from './state';

beforeEach(setUp);
afterEach(tearDown);

describe('fetchReplyMessage', () => {
  it('answers a message of the active window without a request', async () => {
    readyBuffer('c1', [message('m1', 1)]);
    expect(await fetchReplyMessage('m1', 'c1')).toMatchObject({ id: 'm1' });
    expect(sent).toHaveLength(0);
  });

  it('fetches once, keeps the answer, and a second call meanwhile answers null', async () => {
    const first = fetchReplyMessage('m9', 'c/1');
    expect(await fetchReplyMessage('m9', 'c/1')).toBeNull();
    await settle();
    expect(sent).toHaveLength(1);
    expect(request(0).path).toBe('/api/messages/c%2F1/m9');
    request(0).answer(200, { success: true, message: message('m9', 9) });
    expect(await first).toMatchObject({ id: 'm9' });
    expect(messageState.replyMessages.m9).toMatchObject({ id: 'm9' });
    expect(await fetchReplyMessage('m9', 'c/1')).toMatchObject({ id: 'm9' });
    expect(sent).toHaveLength(1);
  });

  it.each([
    ['given true', true, false, '/api/dm/u-peer/m9'],
    ['given false in a direct context', false, true, '/api/messages/u-peer/m9'],
    ['by default in a direct context', undefined, true, '/api/dm/u-peer/m9'],
    ['by default in a channel', undefined, false, '/api/messages/u-peer/m9'],
  ])('direct or not: %s', async (_name, isDM, context, path) => {
    messageState.isDMContext = context;
    void fetchReplyMessage('m9', 'u-peer', isDM);
    await settle();
    expect(request(0).path).toBe(path);
  });

  it.each([
    ['a failure', (r: ReturnType<typeof request>) => r.answer(404, { message: 'Not found' })],
    ['an answer without id', (r: ReturnType<typeof request>) => r.answer(200, { message: {} })],
  ])('%s answers null and keeps nothing', async (_name, respond) => {
    const done = fetchReplyMessage('m9', 'c1');
    await settle();
    respond(request(0));
    expect(await done).toBeNull();
    expect(messageState.replyMessages).toEqual({});
  });

  it('an answer that arrives after a sign-out is not kept', async () => {
    const done = fetchReplyMessage('m9', 'c1');
    await settle();
    clearAllMessages();
    request(0).answer(200, { message: message('m9', 9) });
    expect(await done).toBeNull();
    expect(messageState.replyMessages).toEqual({});
  });
});
