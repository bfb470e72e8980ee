import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetUserScopedState } from '../../lib/userScope';
import { receiveRealtimeMessage } from './realtimeOps';
import { sendMessage } from './send';
import { rateLimitWaitSeconds } from './sendQueue';
import {
  advance,
  message,
  request,
  sent,
  setOnline,
  settle,
  setUp,
  signIn,
  tearDown,
  windowAt,
  windowOf,
} from './sendTestKit';
import type { SendResult } from './types';

beforeEach(setUp);
afterEach(tearDown);

const payload = (content = 'hello') => ({ content, channelId: 'c1', serverId: 's1' });

/** Starts a send and keeps its outcome for later. */
async function start(content = 'hello') {
  const outcome: { result?: SendResult } = {};
  void sendMessage(payload(content)).then((result) => {
    outcome.result = result;
  });
  await settle();
  return outcome;
}

const reply = (status: number, body?: unknown, headers?: Record<string, string>) => ({
  status,
  body,
  headers,
});
type Answer = ReturnType<typeof reply> | 'drop';

const ok = reply(200, { id: 'm1', channelId: 'c1', senderId: 'u-me', content: 'hello' });

describe('one send', () => {
  type Expected = { success: boolean; error?: string; type?: string; retryAfter?: number };
  it.each<{ name: string; answers: Answer[]; waits: number[]; result: Expected }>([
    {
      name: 'no answer while online: 4 attempts after 200, 400 and 800 ms, then the error',
      answers: ['drop', 'drop', 'drop', 'drop'],
      waits: [200, 400, 800],
      result: { success: false, error: 'Failed to fetch' },
    },
    {
      name: 'a 429 of a known type fails at once with its type and wait',
      answers: [reply(429, { type: 'slowmode_active', retryAfter: 7, message: 'Slowmode is active' })],
      waits: [],
      result: { success: false, error: 'Slowmode is active', type: 'slowmode_active', retryAfter: 7 },
    },
    {
      name: 'a typed 429 without a message says "Rate limited" and waits 5 s by default',
      answers: [reply(429, { type: 'dm_recipient_limit' })],
      waits: [],
      result: { success: false, error: 'Rate limited', type: 'dm_recipient_limit', retryAfter: 5 },
    },
    {
      name: "a 429 without type waits the body's retryAfter and does not count as a retry",
      answers: [reply(429, { retryAfter: 2 }), 'drop', 'drop', 'drop', 'drop'],
      waits: [2000, 200, 400, 800],
      result: { success: false, error: 'Failed to fetch' },
    },
    {
      name: 'a 429 without type or wait is retried after 5 s',
      answers: [reply(429, { message: 'Slow down' }), ok],
      waits: [5000],
      result: { success: true },
    },
    {
      name: 'a 429 without type or body wait waits its Retry-After header',
      answers: [reply(429, { message: 'Slow down' }, { 'Retry-After': '3' }), ok],
      waits: [3000],
      result: { success: true },
    },
    {
      name: 'another status fails with the body message and type',
      answers: [reply(403, { message: 'Missing permission', type: 'forbidden' })],
      waits: [],
      result: { success: false, error: 'Missing permission', type: 'forbidden' },
    },
    {
      name: 'a body with only an error code fails with it',
      answers: [reply(400, { error: 'content_too_long' })],
      waits: [],
      result: { success: false, error: 'content_too_long' },
    },
    {
      name: 'a 5xx is not retried (the answer came) and fails with "HTTP n"',
      answers: [reply(503)],
      waits: [],
      result: { success: false, error: 'HTTP 503' },
    },
    {
      name: 'a success without id fails with its message',
      answers: [reply(200, { success: false, message: 'Channel is archived' })],
      waits: [],
      result: { success: false, error: 'Channel is archived' },
    },
    {
      name: 'a success without id or message fails with "HTTP 200"',
      answers: [reply(200, {})],
      waits: [],
      result: { success: false, error: 'HTTP 200' },
    },
  ])('$name', async ({ answers, waits, result }) => {
    const outcome = await start();
    for (const [index, answer] of answers.entries()) {
      expect(sent).toHaveLength(index + 1);
      const attempt = request(index);
      if (answer === 'drop') attempt.drop();
      else attempt.answer(answer.status, answer.body, answer.headers);
      await settle();
      const wait = waits[index];
      if (wait === undefined) continue;
      await advance(wait - 1);
      expect(sent).toHaveLength(index + 1);
      await advance(1);
    }
    expect(sent).toHaveLength(answers.length);
    expect(outcome.result).toMatchObject(result);
    const copy = windowAt('c1', 0);
    if (result.success) {
      expect(copy).toMatchObject({ id: 'm1', content: 'hello' });
      expect(copy._optimistic).toBeUndefined();
    } else {
      expect(copy).toMatchObject({
        _optimistic: true,
        _status: 'failed',
        _errorMessage: result.error,
        _errorType: result.type,
        content: 'hello',
      });
    }
  });

  it('posts the payload with the nonce and attachment ids', async () => {
    void sendMessage({ ...payload(), stickerIds: ['st1'], suppressNotifications: true }, ['f1']);
    await settle();
    const copy = windowAt('c1', 0);
    expect(request(0).path).toBe('/send_message');
    expect(request(0).body).toEqual({
      ...payload(),
      stickerIds: ['st1'],
      suppressNotifications: true,
      nonce: copy._nonce,
      attachmentIds: ['f1'],
    });
  });
});

describe('the rate-limit wait', () => {
  it.each<[string, unknown, string | null, number]>([
    ['the body wins', { retryAfter: 3 }, '9', 3],
    ['a text number in the body', { retryAfter: '4' }, null, 4],
    ['else the header', {}, '9', 9],
    ['a header that is not a number', null, 'soon', 5],
    ['nothing', null, null, 5],
  ])('%s', (_name, body, header, seconds) => {
    expect(rateLimitWaitSeconds(body, header)).toBe(seconds);
  });
});

describe('the queue', () => {
  it('keeps at most 5 sends in flight', async () => {
    for (let i = 0; i < 7; i += 1) await start(`m${i}`);
    expect(sent).toHaveLength(5);
    request(0).answer(200, { id: 'x0', channelId: 'c1', senderId: 'u-me' });
    await settle();
    expect(sent.map((r) => r.body.content)).toEqual(['m0', 'm1', 'm2', 'm3', 'm4', 'm5']);
  });

  it('a hung send times out as unanswered, so hung sends do not stop the others', async () => {
    for (let i = 0; i < 6; i += 1) await start(`m${i}`);
    expect(sent).toHaveLength(5);
    await advance(30_000);
    expect(sent.map((r) => r.body.content)).toEqual(['m0', 'm1', 'm2', 'm3', 'm4', 'm5']);
    await advance(200);
    expect(sent).toHaveLength(10);
  });

  it('offline: nothing is posted until "online"; an unanswered send goes back to the front', async () => {
    const first = await start('first');
    expect(sent).toHaveLength(1);
    setOnline(false);
    await start('second');
    expect(sent).toHaveLength(1);
    request(0).drop();
    await advance(1000);
    expect(sent).toHaveLength(1);
    setOnline(true);
    await settle();
    expect(sent.map((r) => r.body.content)).toEqual(['first', 'first', 'second']);
    // The offline loss counted no retry: four more attempts while online before it fails.
    for (const wait of [200, 400, 800]) {
      sent.filter((r) => r.body.content === 'first').at(-1)?.drop();
      await advance(wait);
    }
    expect(sent.filter((r) => r.body.content === 'first')).toHaveLength(5);
    expect(first.result).toBeUndefined();
    sent.at(-1)?.answer(200, { id: 'm1', channelId: 'c1', senderId: 'u-me' });
    await settle();
    expect(first.result).toMatchObject({ success: true });
  });

  it('a send confirmed by its echo before the retry resolves without posting again', async () => {
    const outcome = await start();
    const nonce = request(0).body.nonce as string;
    request(0).drop();
    await settle();
    const echo = message('m1', 1, { senderId: 'u-me', content: 'hello', nonce });
    expect(receiveRealtimeMessage('c1', echo, true)).toBe(true);
    await advance(200);
    expect(sent).toHaveLength(1);
    expect(outcome.result).toMatchObject({ success: true, message: { id: 'm1' } });
    expect(windowOf('c1').map((m) => m.id)).toEqual(['m1']);
  });

  it('the sign-out reset resolves every waiting send "Logged out" and posts nothing more', async () => {
    const inFlight = await start('a');
    setOnline(false);
    const queued = await start('b');
    resetUserScopedState();
    await settle();
    setOnline(true);
    await advance(10_000);
    expect(inFlight.result).toEqual({ success: false, error: 'Logged out' });
    expect(queued.result).toEqual({ success: false, error: 'Logged out' });
    expect(sent).toHaveLength(1);
  });

  it('a retry waiting for its timer is cancelled by the reset', async () => {
    const outcome = await start();
    request(0).drop();
    await settle();
    resetUserScopedState();
    await advance(1000);
    expect(outcome.result).toEqual({ success: false, error: 'Logged out' });
    expect(sent).toHaveLength(1);
  });

  it('sends queued by another user are dropped, not posted', async () => {
    setOnline(false);
    const outcome = await start();
    signIn('u-next');
    setOnline(true);
    await settle();
    expect(sent).toHaveLength(0);
    expect(outcome.result).toEqual({ success: false, error: 'Logged out' });
  });
});
