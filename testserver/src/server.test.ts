import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from './server';

let server: PlatformServer;

before(async () => {
  server = await startPlatformServer();
});
after(() => server.close());
beforeEach(() => {
  server.world.faults = [];
  server.world.received = [];
});

async function call(path: string, init: RequestInit = {}) {
  const response = await fetch(server.url + path, init);
  const text = await response.text();
  return {
    status: response.status,
    headers: response.headers,
    body: text ? (JSON.parse(text) as unknown) : null,
  };
}

function control(path: string, body?: unknown, method = body === undefined ? 'GET' : 'POST') {
  return call(`/__control/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

async function newUser(username = 'ana') {
  const { body } = await control('users', { username });
  return body as { user: { id: string }; accessToken: string };
}

function errorBody(message: string, type: string | null) {
  return { success: false, message, error: message, type };
}

describe('CORS', () => {
  const preflight = (origin: string, path = '/get_profile') =>
    call(path, {
      method: 'OPTIONS',
      headers: {
        Origin: origin,
        'Access-Control-Request-Method': 'GET',
        'Access-Control-Request-Headers': 'authorization',
      },
    });

  for (const origin of [
    'vornel-app://localhost',
    'http://localhost:5173',
    'http://127.0.0.1:4173',
    'http://localhost',
  ]) {
    test(`answers the preflight of ${origin}`, async () => {
      const { status, headers } = await preflight(origin);
      assert.equal(status, 204);
      assert.equal(headers.get('access-control-allow-origin'), origin);
      assert.equal(headers.get('access-control-allow-headers'), 'Authorization, Content-Type');
      assert.equal(headers.get('access-control-expose-headers'), 'Retry-After');
      assert.match(headers.get('access-control-allow-methods') ?? '', /GET.*POST.*DELETE/);
    });
  }

  for (const origin of [
    'https://localhost:5173',
    'http://localhost.evil.example',
    'http://evil.example',
    'vornel-app://evil',
    'null',
  ]) {
    test(`refuses the preflight of ${origin}`, async () => {
      const { status, headers } = await preflight(origin);
      assert.equal(status, 403);
      assert.equal(headers.get('access-control-allow-origin'), null);
    });
  }

  test('never offers the control API to pages', async () => {
    assert.equal((await preflight('http://localhost:5173', '/__control/users')).status, 403);
    const { headers } = await call('/__control/health', {
      headers: { Origin: 'http://localhost:5173' },
    });
    assert.equal(headers.get('access-control-allow-origin'), null);
  });

  test('marks answers to an allowed origin, failures included', async () => {
    const { status, headers } = await call('/get_profile', {
      headers: { Origin: 'vornel-app://localhost' },
    });
    assert.equal(status, 401);
    assert.equal(headers.get('access-control-allow-origin'), 'vornel-app://localhost');
    assert.equal(headers.get('vary'), 'Origin');
  });
});

describe('access tokens and the profile route', () => {
  test('answers the profile of a user to a valid token', async () => {
    const { user, accessToken } = await newUser();
    const { status, body } = await call(`/get_profile?userId=${user.id}`, {
      headers: { Authorization: `Bearer ${accessToken}` },
    });
    assert.equal(status, 200);
    assert.deepEqual(
      { ...(body as object), registered: undefined, lastSeen: undefined },
      {
        id: user.id,
        $id: user.id,
        username: 'ana',
        name: 'ana',
        avatarUrl: '',
        bannerUrl: '',
        bio: '',
        customStatus: '',
        isOnline: false,
        isBot: false,
        statusType: 'offline',
        registered: undefined,
        lastSeen: undefined,
        activityName: null,
        activityType: null,
        activityStartedAt: null,
        activityAppId: null,
        activityIconHash: null,
        recentActivities: [],
        // Only the user's own profile says this.
        emailVerified: true,
      },
    );
  });

  test('refuses missing, foreign, malformed and expired tokens', async () => {
    const { user, accessToken } = await newUser();
    const expired = (await control('tokens', { userId: user.id, expiresInSeconds: -1 })).body as {
      accessToken: string;
    };
    const other = await startPlatformServer();
    const foreign = await other.tokens.sign({ id: user.id, username: 'ana', email: '' }, 60);
    await other.close();
    const cases: [string | undefined, string, string][] = [
      [undefined, 'Authentication required', 'unauthorized'],
      [`Bearer ${expired.accessToken}`, 'Invalid or expired token', 'invalid_token'],
      [`Bearer ${foreign}`, 'Invalid or expired token', 'invalid_token'],
      ['Bearer not.a.token', 'Invalid or expired token', 'invalid_token'],
      [`Basic ${accessToken}`, 'Invalid or expired token', 'invalid_token'],
    ];
    for (const [authorization, message, type] of cases) {
      const headers: Record<string, string> = authorization ? { Authorization: authorization } : {};
      const { status, body } = await call(`/get_profile?userId=${user.id}`, { headers });
      assert.equal(status, 401, authorization);
      assert.deepEqual(body, errorBody(message, type));
    }
  });

  test('checks the user id it is asked for', async () => {
    const { accessToken } = await newUser();
    const headers = { Authorization: `Bearer ${accessToken}` };
    const cases: [string, number, string][] = [
      ['', 400, 'userId is required'],
      ['?userId=../x', 400, 'Invalid user id'],
      ['?userId=0123456789abcdef01234567', 404, 'User not found'],
    ];
    for (const [query, status, message] of cases) {
      const answer = await call(`/get_profile${query}`, { headers });
      assert.equal(answer.status, status);
      assert.equal((answer.body as { message: string }).message, message);
    }
  });

  test('answers unknown routes and bad bodies with the failure body', async () => {
    assert.deepEqual(await call('/no/such/route').then((a) => [a.status, a.body]), [
      404,
      errorBody('Not found', 'not_found'),
    ]);
    const bad = await call('/get_profile', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{',
    });
    assert.deepEqual(
      [bad.status, bad.body],
      [400, errorBody('Invalid JSON body', 'invalid_request')],
    );
  });
});

describe('scripted failures', () => {
  test('a 429 with Retry-After answers the given number of times, then the route answers', async () => {
    const { user, accessToken } = await newUser();
    const added = await control('faults', {
      path: '/get_profile',
      status: 429,
      retryAfter: '2',
      times: 2,
    });
    assert.equal(added.status, 201);
    const headers = { Authorization: `Bearer ${accessToken}`, Origin: 'http://localhost:5173' };
    const answers = [];
    for (let i = 0; i < 3; i++)
      answers.push(await call(`/get_profile?userId=${user.id}`, { headers }));
    assert.deepEqual(
      answers.map((a) => [a.status, a.headers.get('retry-after')]),
      [
        [429, '2'],
        [429, '2'],
        [200, null],
      ],
    );
    assert.deepEqual(answers[0]?.body, errorBody('Too many requests', null));
  });

  test('a 5xx can be limited to one method and carry its own message and type', async () => {
    await control('faults', {
      method: 'POST',
      path: '/get_profile',
      status: 503,
      message: 'Maintenance',
      type: 'maintenance',
    });
    assert.equal((await call('/get_profile')).status, 401);
    const failed = await call('/get_profile', { method: 'POST' });
    assert.deepEqual([failed.status, failed.body], [503, errorBody('Maintenance', 'maintenance')]);
  });

  test('refuses failures it cannot script', async () => {
    for (const fault of [
      { path: '/get_profile', status: 404 },
      { path: '/get_profile', status: 600 },
      { path: '/__control/users', status: 500 },
      { path: 'get_profile', status: 500 },
      { path: '/get_profile', status: 500, times: 0 },
    ]) {
      assert.equal((await control('faults', fault)).status, 400, JSON.stringify(fault));
    }
    assert.deepEqual(server.world.faults, []);
  });
});

test('records what it received, and forgets it on request', async () => {
  const { user, accessToken } = await newUser();
  await call(`/get_profile?userId=${user.id}`, {
    headers: { Authorization: `Bearer ${accessToken}`, Origin: 'vornel-app://localhost' },
  });
  await call('/get_profile', {
    method: 'POST',
    headers: { Authorization: 'Bearer nope', 'Content-Type': 'application/json' },
    body: '{"a":1}',
  });
  const { body } = await control('requests');
  assert.deepEqual((body as { requests: unknown[] }).requests, [
    {
      method: 'GET',
      path: '/get_profile',
      query: { userId: user.id },
      origin: 'vornel-app://localhost',
      auth: 'valid',
      userId: user.id,
      contentType: null,
      body: null,
      status: 200,
    },
    {
      method: 'POST',
      path: '/get_profile',
      query: {},
      origin: null,
      auth: 'invalid',
      userId: null,
      contentType: 'application/json',
      body: { a: 1 },
      status: 404,
    },
  ]);
  assert.equal((await control('requests', undefined, 'DELETE')).status, 204);
  assert.deepEqual((await control('requests')).body, { requests: [] });
});
