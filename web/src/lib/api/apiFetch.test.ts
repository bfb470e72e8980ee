// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { ApiError, apiFetch, registerSession, retryDelay, type ApiFetchOptions } from './apiFetch';

const URL_ = 'http://127.0.0.1:8787/get_profile?userId=abc';

interface Sent {
  url: string;
  authorization: string | null;
  contentType: string | null;
  trace: string | null;
  body: unknown;
  at: number;
}

type Answer = Response | Error;

function reply(status: number, body?: unknown, headers: Record<string, string> = {}): Response {
  const text = body === undefined ? null : typeof body === 'string' ? body : JSON.stringify(body);
  return new Response(text, { status, headers });
}

/** Replaces fetch with one that answers from a script and records what was sent. */
function scriptFetch(...answers: Answer[]): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const headers = new Headers(init.headers);
      sent.push({
        url,
        authorization: headers.get('Authorization'),
        contentType: headers.get('Content-Type'),
        trace: headers.get('X-Trace'),
        body: init.body,
        at: Date.now(),
      });
      const answer = answers.shift();
      if (!answer) throw new Error('no scripted answer left');
      if (answer instanceof Error) throw answer;
      return answer;
    }),
  );
  return sent;
}

function session(token: string | null, refreshed: (string | null)[] = []) {
  const hooks = {
    getJWT: vi.fn(async () => token),
    refreshAccessToken: vi.fn(async () => {
      token = refreshed.shift() ?? null;
      return token;
    }),
  };
  registerSession(hooks);
  return hooks;
}

/** Runs a call to its end with fake timers, returning its value or the error it failed with. */
async function settle(url: string, options?: ApiFetchOptions): Promise<unknown> {
  const outcome = apiFetch(url, options).then(
    (value) => ({ value }),
    (error: unknown) => ({ error }),
  );
  await vi.runAllTimersAsync();
  return outcome;
}

function apiError(message: string, status: number, body: unknown, retryAfter: string | null = null) {
  return { error: new ApiError(message, status, body, retryAfter) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(Math, 'random').mockReturnValue(0.5);
});

afterEach(() => {
  registerSession(null);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('auth modes', () => {
  it.each([
    { auth: undefined, token: 't1', sentAuth: 'Bearer t1' },
    { auth: true, token: 't1', sentAuth: 'Bearer t1' },
    { auth: 'optional', token: 't1', sentAuth: 'Bearer t1' },
    { auth: 'optional', token: null, sentAuth: null },
    { auth: false, token: 't1', sentAuth: null },
  ] as const)('auth $auth with token $token sends $sentAuth', async ({ auth, token, sentAuth }) => {
    session(token);
    const sent = scriptFetch(reply(200, { ok: 1 }));
    expect(await settle(URL_, { auth })).toEqual({ value: { ok: 1 } });
    expect(sent.map((s) => s.authorization)).toEqual([sentAuth]);
  });

  it.each([
    { name: 'signed out', install: () => session(null) },
    { name: 'no session registered', install: () => registerSession(null) },
    { name: 'empty token', install: () => session('') },
  ])('a required token that is missing ($name) fails before any request', async ({ install }) => {
    install();
    const sent = scriptFetch();
    const outcome = await settle(URL_);
    expect(outcome).toEqual(apiError('No authentication token available', 401, null));
    expect((outcome as { error: ApiError }).error).toMatchObject({ name: 'ApiError', status: 401 });
    expect(sent).toEqual([]);
  });

  it('an optional token whose lookup fails counts as none', async () => {
    registerSession({
      getJWT: () => Promise.reject(new Error('storage unavailable')),
      refreshAccessToken: () => null,
    });
    const sent = scriptFetch(reply(200, []));
    expect(await settle(URL_, { auth: 'optional' })).toEqual({ value: [] });
    expect(sent[0]?.authorization).toBeNull();
  });
});

describe('refresh once on 401', () => {
  it.each([
    {
      name: 'a refreshed token repeats the request with it',
      answers: [reply(401), reply(200, { id: 'u' })],
      refreshed: ['t2'],
      outcome: { value: { id: 'u' } },
      sentAuth: ['Bearer t1', 'Bearer t2'],
    },
    {
      name: 'a second 401 is final',
      answers: [reply(401), reply(401, { message: 'Token revoked' })],
      refreshed: ['t2'],
      outcome: apiError('Token revoked', 401, { message: 'Token revoked' }),
      sentAuth: ['Bearer t1', 'Bearer t2'],
    },
    {
      name: 'no token from the refresh leaves the 401',
      answers: [reply(401)],
      refreshed: [null],
      outcome: apiError('HTTP 401', 401, null),
      sentAuth: ['Bearer t1'],
    },
    {
      name: 'the repeat does not use up a retry',
      answers: [reply(401), reply(503), reply(200, 7)],
      refreshed: ['t2'],
      retries: 1,
      outcome: { value: 7 },
      sentAuth: ['Bearer t1', 'Bearer t2', 'Bearer t2'],
    },
  ])('$name', async ({ answers, refreshed, retries, outcome, sentAuth }) => {
    const hooks = session('t1', refreshed);
    const sent = scriptFetch(...answers);
    expect(await settle(URL_, { retries })).toEqual(outcome);
    expect(sent.map((s) => s.authorization)).toEqual(sentAuth);
    expect(hooks.refreshAccessToken).toHaveBeenCalledTimes(1);
  });

  it.each([
    {
      name: 'the refresh address itself',
      url: 'http://127.0.0.1:8787/api/auth/refresh',
      auth: true,
    },
    { name: 'auth false', url: URL_, auth: false },
    { name: 'auth optional without a token', url: URL_, auth: 'optional' },
  ] as const)('never refreshes for $name', async ({ url, auth }) => {
    const hooks = session(auth === 'optional' ? null : 't1', ['t2']);
    scriptFetch(reply(401));
    expect(await settle(url, { auth })).toEqual(apiError('HTTP 401', 401, null));
    expect(hooks.refreshAccessToken).not.toHaveBeenCalled();
  });

  it('a refresh that throws counts as no token', async () => {
    registerSession({
      getJWT: () => 't1',
      refreshAccessToken: () => Promise.reject(new Error('down')),
    });
    scriptFetch(reply(401, { message: 'Expired' }));
    expect(await settle(URL_)).toEqual(apiError('Expired', 401, { message: 'Expired' }));
  });
});

describe('retries', () => {
  it.each([
    {
      name: '503 three times, no Retry-After: back-off of 1 s and 2 s plus jitter',
      retries: 2,
      answers: [reply(503), reply(503), reply(503, { message: 'Maintenance' })],
      waits: [1250, 2250],
      outcome: apiError('Maintenance', 503, { message: 'Maintenance' }),
    },
    {
      name: 'Retry-After 3 on a 429: one wait of 3 s, then the second answer is final',
      retries: 1,
      answers: [
        reply(429, undefined, { 'Retry-After': '3' }),
        reply(429, undefined, { 'Retry-After': '3' }),
      ],
      waits: [3000],
      outcome: apiError('Rate limited', 429, null, '3'),
    },
    {
      name: 'Retry-After "2.5" waits 2 s',
      retries: 1,
      answers: [reply(500, undefined, { 'Retry-After': '2.5' }), reply(200, { done: true })],
      waits: [2000],
      outcome: { value: { done: true } },
    },
    {
      name: 'Retry-After 0 or a date falls back to back-off',
      retries: 2,
      answers: [
        reply(502, undefined, { 'Retry-After': '0' }),
        reply(502, undefined, { 'Retry-After': 'Wed, 21 Oct 2026 07:28:00 GMT' }),
        reply(204),
      ],
      waits: [1250, 2250],
      outcome: { value: undefined },
    },
    {
      name: 'a 429 without retries fails at once with the body message',
      retries: 0,
      answers: [reply(429, { message: 'Slow down', type: 'rate_limit' }, { 'Retry-After': '9' })],
      waits: [],
      outcome: apiError('Slow down', 429, { message: 'Slow down', type: 'rate_limit' }, '9'),
    },
    {
      name: 'other failures are never retried',
      retries: 3,
      answers: [reply(404, { message: 'Not found' })],
      waits: [],
      outcome: apiError('Not found', 404, { message: 'Not found' }),
    },
  ])('$name', async ({ retries, answers, waits, outcome }) => {
    session('t1');
    const sent = scriptFetch(...answers);
    expect(await settle(URL_, { retries })).toEqual(outcome);
    expect(sent.slice(1).map((s, i) => s.at - sent[i]!.at)).toEqual(waits);
  });

  it('back-off doubles up to 10 s', () => {
    const noJitter = () => 0;
    expect([0, 1, 2, 3, 4, 5].map((n) => retryDelay(null, n, noJitter))).toEqual([
      1000, 2000, 4000, 8000, 10000, 10000,
    ]);
  });

  it('a network failure is passed on unchanged and not retried', async () => {
    session('t1');
    const down = new TypeError('Failed to fetch');
    const sent = scriptFetch(down, reply(200));
    expect(await settle(URL_, { retries: 2 })).toEqual({ error: down });
    expect(sent).toHaveLength(1);
  });

  it('aborting during a wait ends the call with the abort reason', async () => {
    session('t1');
    const sent = scriptFetch(reply(503), reply(200));
    const controller = new AbortController();
    const outcome = apiFetch(URL_, { retries: 1, signal: controller.signal }).catch(
      (e: unknown) => e,
    );
    await vi.advanceTimersByTimeAsync(100);
    controller.abort(new Error('left the page'));
    expect(await outcome).toEqual(new Error('left the page'));
    expect(sent).toHaveLength(1);
  });
});

describe('failure messages', () => {
  it.each([
    {
      answer: reply(400, { message: 'Name taken', type: 'conflict' }),
      message: 'Name taken',
      body: { message: 'Name taken', type: 'conflict' },
    },
    { answer: reply(400, { message: 42 }), message: '42', body: { message: 42 } },
    {
      answer: reply(403, { error: 'forbidden' }),
      message: 'HTTP 403',
      body: { error: 'forbidden' },
    },
    {
      answer: reply(502, '<html>Bad gateway</html>'),
      message: 'HTTP 502',
      body: '<html>Bad gateway</html>',
    },
    { answer: reply(500), message: 'HTTP 500', body: null },
    { answer: reply(429, { message: '' }), message: 'Rate limited', body: { message: '' } },
    { answer: reply(429, 'too many'), message: 'Rate limited', body: null },
  ])('$message from status $answer.status', async ({ answer, message, body }) => {
    session('t1');
    scriptFetch(answer);
    expect(await settle(URL_)).toEqual(apiError(message, answer.status, body));
  });
});

describe('answers and bodies', () => {
  it.each([
    { name: 'JSON', answer: reply(200, { a: [1] }), value: { a: [1] } },
    { name: '204', answer: reply(204), value: undefined },
    { name: 'an empty 2xx body', answer: reply(200, ''), value: null },
  ])('$name', async ({ answer, value }) => {
    session('t1');
    scriptFetch(answer);
    expect(await settle(URL_)).toEqual({ value });
  });

  it('raw returns the response unread', async () => {
    session('t1');
    const answer = reply(200, 'plain text');
    scriptFetch(answer);
    const response = await apiFetch(URL_, { raw: true });
    expect(response).toBe(answer);
    expect(await response.text()).toBe('plain text');
  });

  it('a 2xx body that is not JSON fails with the parse error', async () => {
    session('t1');
    scriptFetch(reply(200, 'not json'));
    const outcome = (await settle(URL_)) as { error: unknown };
    expect(outcome.error).toBeInstanceOf(SyntaxError);
  });

  const form = new FormData();
  form.append('file', 'x');
  it.each([
    { name: 'an object', body: { a: 1 }, sent: '{"a":1}', contentType: 'application/json' },
    { name: 'an array', body: [1, 2], sent: '[1,2]', contentType: 'application/json' },
    { name: 'a string', body: 'a=1', sent: 'a=1', contentType: null },
    { name: 'form data', body: form, sent: form, contentType: null },
    { name: 'nothing', body: null, sent: null, contentType: null },
  ])(
    '$name is sent with Content-Type $contentType',
    async ({ body, sent: expected, contentType }) => {
      session('t1');
      const sent = scriptFetch(reply(200, {}));
      await settle(URL_, { method: 'POST', body });
      expect(sent[0]?.body).toBe(expected);
      expect(sent[0]?.contentType).toBe(contentType);
    },
  );

  it("keeps the caller's headers, Content-Type included", async () => {
    session('t1');
    const sent = scriptFetch(reply(200, {}));
    await settle(URL_, {
      method: 'PUT',
      body: { a: 1 },
      headers: { 'Content-Type': 'application/merge-patch+json', 'X-Trace': '1' },
    });
    expect(sent[0]).toMatchObject({
      contentType: 'application/merge-patch+json',
      trace: '1',
      authorization: 'Bearer t1',
    });
  });
});

describe('answers checked by a schema', () => {
  const schema = z.object({ count: z.number().int().nonnegative() }).passthrough();

  it('answers what the schema read, unknown fields kept', async () => {
    scriptFetch(reply(200, { count: 3, extra: 'kept' }));
    await expect(apiFetch(URL_, { auth: false, schema })).resolves.toEqual({ count: 3, extra: 'kept' });
  });

  it('refuses a malformed answer as a whole and logs it once per path, never its values', async () => {
    scriptFetch(
      reply(200, { count: 'secret-text' }),
      reply(200, { count: -1 }),
      reply(200, '{"count": 1e400}'),
    );
    for (let i = 0; i < 3; i++) {
      const error = await apiFetch(URL_, { auth: false, schema }).catch((caught: unknown) => caught);
      expect(error).toBeInstanceOf(ApiError);
      expect((error as ApiError).message).toBe('Malformed answer');
    }
    const warnings = vi.mocked(console.warn).mock.calls.map((call) => call.join(' '));
    expect(warnings).toHaveLength(1);
    expect(warnings[0]).toContain('Malformed answer from http://127.0.0.1:8787/get_profile: count: expected number, got string');
    expect(warnings[0]).not.toContain('secret-text');
  });
});
