import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flush, json, loadAuth, refreshed, scriptApi, tokenFor } from './testKit';

const REFRESH = '/api/auth/refresh';
const LOGIN = '/api/auth/login';
const PROFILE = '/get_profile';
let env: Awaited<ReturnType<typeof loadAuth>>;

beforeEach(async () => {
  vi.useFakeTimers({ now: new Date('2026-03-01T10:00:00Z') });
  localStorage.clear();
  env = await loadAuth();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const race = () => json(409, { success: false, error: 'REFRESH_TOKEN_RACE' });
const profile = (fields: Record<string, unknown> = {}) =>
  json(200, { id: 'u1', username: 'ana', avatarUrl: '/a.png', bio: 'hi', ...fields });

/** Records when each session service ran, in ms after `start`. */
function recordServices(start: number, failing: string[] = []) {
  const ran: [string, number][] = [];
  const step = (name: string) => () => {
    ran.push([name, Date.now() - start]);
    if (failing.includes(name)) throw new Error(`${name} down`);
  };
  env.setServices({
    connectGateway: (userId) => step(`gateway:${userId}`)(),
    disconnectGateway: step('disconnect'),
    initializeVoiceState: step('voice'),
    initializeSocket: step('calls'),
    loadPreferences: async () => {
      step('notifications')();
    },
  });
  return ran;
}

describe('initialize', () => {
  it('without a stored refresh token ends signed out without a request', async () => {
    const sent = scriptApi({});
    await env.auth.initialize();
    const { authState } = env.auth;
    expect([authState.isAuthenticated, authState.isLoading, authState.user]).toEqual([
      false,
      false,
      null,
    ]);
    expect(sent).toEqual([]);
  });

  it('restores the session, then starts the services 0, 50, 100 and 200 ms apart', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    const access = tokenFor(900, { aal: 'aal2' });
    const sent = scriptApi({ [REFRESH]: [refreshed(access, 'r1', 's7')], [PROFILE]: [profile()] });
    const ran = recordServices(Date.now(), ['voice']);

    await env.auth.initialize();
    const { authState } = env.auth;
    expect(authState.isAuthenticated).toBe(true);
    expect(authState.jwt).toBe(access);
    expect(authState.user).toMatchObject({ id: 'u1', $id: 'u1', mfa: true, username: 'ana' });
    expect(localStorage.getItem('vornel_refresh_token')).toBe('r1');
    expect(localStorage.getItem('vornel_session_id')).toBe('s7');

    await vi.advanceTimersByTimeAsync(250);
    expect(ran).toEqual([
      ['gateway:u1', 0],
      ['voice', 50],
      ['calls', 100],
      ['notifications', 200],
    ]);
    expect(authState.user).toMatchObject({ bio: 'hi', avatarUrl: '/a.png' });
    expect(sent.map((r) => r.path + r.query)).toEqual([REFRESH, `${PROFILE}?userId=u1`]);
  });

  it('a sign-out before the delayed steps or the profile arrive cancels them', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    scriptApi({
      [REFRESH]: [refreshed(tokenFor(900), 'r1')],
      [PROFILE]: () => new Promise((resolve) => setTimeout(() => resolve(profile()), 80)),
    });
    const ran = recordServices(Date.now());
    await env.auth.initialize();
    await vi.advanceTimersByTimeAsync(60);
    env.auth.forceLocalLogout('test');
    await vi.advanceTimersByTimeAsync(300);
    expect(ran).toEqual([
      ['gateway:u1', 0],
      ['voice', 50],
      ['disconnect', 60],
    ]);
    expect(env.auth.authState.user).toBeNull();
  });

  it('retries a lost rotation race 3 times 150 ms apart, then keeps the token', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    const sent = scriptApi({ [REFRESH]: [race(), race(), race(), race()] });
    const start = Date.now();
    const done = env.auth.initialize();
    await vi.advanceTimersByTimeAsync(1_000);
    await done;
    expect(sent.map((r) => r.at - start)).toEqual([0, 150, 300, 450]);
    expect(env.auth.authState.isAuthenticated).toBe(false);
    expect(env.auth.authState.isLoading).toBe(false);
    expect(localStorage.getItem('vornel_refresh_token')).toBe('r0');
  });

  it('re-reads the stored token after a lost race and signs in with the winner', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    const sent = scriptApi({
      [REFRESH]: (request) => {
        if (request.body?.refreshToken === 'r0') {
          localStorage.setItem('vornel_refresh_token', 'r1');
          return race();
        }
        return refreshed(tokenFor(900), 'r2');
      },
      [PROFILE]: [profile()],
    });
    const done = env.auth.initialize();
    await vi.advanceTimersByTimeAsync(200);
    await done;
    expect(sent.filter((r) => r.path === REFRESH).map((r) => r.body)).toEqual([
      { refreshToken: 'r0' },
      { refreshToken: 'r1' },
    ]);
    expect(env.auth.authState.isAuthenticated).toBe(true);
  });

  it.each([
    ['401 empty', new Response(null, { status: 401 }), null],
    ['INVALID_REFRESH_TOKEN', json(401, { success: false, error: 'INVALID_REFRESH_TOKEN' }), null],
    ['503 empty', new Response(null, { status: 503 }), 'r0'],
    ['429', json(429, { success: false }), 'r0'],
    ['network failure', new TypeError('Failed to fetch'), 'r0'],
    [
      'a token without a user id',
      refreshed(tokenFor(900, { uid: undefined, sub: undefined }), 'r1'),
      null,
    ],
  ])('%s: ends signed out, stored token %s', async (_name, answer, kept) => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    scriptApi({ [REFRESH]: [answer] });
    await env.auth.initialize();
    expect(env.auth.authState.isAuthenticated).toBe(false);
    expect(env.auth.authState.isLoading).toBe(false);
    expect(localStorage.getItem('vornel_refresh_token')).toBe(kept);
  });

  it('runs once at a time', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    const sent = scriptApi({ [REFRESH]: [refreshed(tokenFor(900), 'r1')], [PROFILE]: [profile()] });
    await Promise.all([env.auth.initialize(), env.auth.initialize()]);
    expect(sent.filter((r) => r.path === REFRESH)).toHaveLength(1);
  });
});

describe('login', () => {
  it('signs in: stores the session, starts gateway, voice and calls at once, merges the profile', async () => {
    const access = tokenFor(900);
    const sent = scriptApi({
      [LOGIN]: [
        json(200, {
          success: true,
          accessToken: access,
          refreshToken: 'r1',
          sessionId: 's1',
          profile: { name: 'Ana B', bio: 'from login' },
        }),
      ],
      [PROFILE]: [profile({ username: 'ana2', bio: 'ignored' })],
    });
    const ran = recordServices(Date.now());
    expect(await env.auth.login('ana@example.test', 'pw-secret')).toBe(true);
    expect(ran).toEqual([
      ['gateway:u1', 0],
      ['voice', 0],
      ['calls', 0],
    ]);
    const { authState } = env.auth;
    expect(authState.user).toMatchObject({ name: 'Ana B', bio: 'from login' });
    expect(localStorage.getItem('vornel_refresh_token')).toBe('r1');
    await flush();
    expect(authState.user).toMatchObject({
      username: 'ana2',
      avatarUrl: '/a.png',
      bio: 'from login',
    });
    expect(sent[0]?.body).toEqual({ email: 'ana@example.test', password: 'pw-secret' });
    await vi.advanceTimersByTimeAsync(500);
    expect(ran).toHaveLength(3);
  });

  it.each([
    [
      'a second factor',
      json(200, { success: false, requires2FA: true, userId: 'u1' }),
      {
        requires2FA: true,
        email: 'a@b.co',
        password: 'pw',
        userId: 'u1',
        error: '2FA verification required',
      },
      null,
    ],
    [
      'an unverified e-mail',
      json(403, { success: false, error: 'EMAIL_NOT_VERIFIED' }),
      {
        emailNotVerified: true,
        email: 'a@b.co',
        message: 'Please verify your email address before signing in.',
      },
      null,
    ],
    [
      'a pending deletion',
      json(403, {
        success: false,
        error: 'ACCOUNT_PENDING_DELETION',
        restoreToken: 'rt',
        hardDeleteAt: '2026-04-01',
      }),
      {
        accountPendingDeletion: true,
        email: 'a@b.co',
        restoreToken: 'rt',
        hardDeleteAt: '2026-04-01',
        message: 'This account is scheduled for deletion.',
      },
      null,
    ],
    [
      'wrong credentials',
      json(401, {
        success: false,
        error: 'INVALID_CREDENTIALS',
        message: 'Invalid email or password',
      }),
      false,
      'Invalid email or password',
    ],
    [
      'a refusal without texts',
      new Response(null, { status: 502 }),
      false,
      'Empty response from server (status 502). The endpoint may not exist or the backend may be unreachable.',
    ],
    ['no tokens', json(200, { success: true }), false, 'Login failed'],
    [
      'a token without a user',
      json(200, { success: true, accessToken: 'bad', refreshToken: 'r' }),
      false,
      'Invalid token received',
    ],
    ['a network failure', new TypeError('Failed to fetch'), false, 'Failed to fetch'],
  ])('answers %s', async (_name, answer, result, error) => {
    scriptApi({ [LOGIN]: [answer] });
    expect(await env.auth.login('a@b.co', 'pw')).toEqual(result);
    const { authState } = env.auth;
    expect([authState.error, authState.isLoading, authState.isAuthenticated]).toEqual([
      error,
      false,
      false,
    ]);
    expect(JSON.stringify(authState)).not.toContain('"pw"');
    expect(localStorage.getItem('vornel_refresh_token')).toBeNull();
  });

  it('the second step sends the code; a refusal throws its message', async () => {
    const sent = scriptApi({
      [LOGIN]: [
        json(401, {
          success: false,
          error: 'INVALID_TOTP_CODE',
          message: 'Invalid two-factor code',
        }),
        json(200, {
          success: true,
          accessToken: tokenFor(900, { aal: 'aal2' }),
          refreshToken: 'r1',
        }),
      ],
      [PROFILE]: [profile()],
    });
    await expect(env.auth.completeMFALogin('a@b.co', 'pw', '', '000000')).rejects.toThrow(
      'Invalid two-factor code',
    );
    expect(await env.auth.completeMFALogin('a@b.co', 'pw', '', '123456')).toBe(true);
    expect(sent.map((r) => r.body)).toEqual([
      { email: 'a@b.co', password: 'pw', totpCode: '000000' },
      { email: 'a@b.co', password: 'pw', totpCode: '123456' },
    ]);
    expect(env.auth.authState.user?.mfa).toBe(true);
  });
});

describe('register', () => {
  it.each([
    [['a@b.co', 'seven77', 'Ana', 'ana'], 'Password must be at least 8 characters long'],
    [
      ['a@b.co', 'eight888', 'Ana', 'an a'],
      'Username can only contain letters, numbers, underscores, and hyphens',
    ],
    [['a@b', 'eight888', 'Ana', 'ana'], 'Please enter a valid email address'],
  ])('refuses %j before any request', async ([email, password, name, username], error) => {
    const sent = scriptApi({});
    expect(await env.auth.register(email!, password!, name!, username!)).toEqual({
      success: false,
      error,
    });
    expect(env.auth.authState.error).toBe(error);
    expect(sent).toEqual([]);
  });

  it.each([
    [
      json(200, { success: true, accessToken: tokenFor(900), refreshToken: 'r1' }),
      { success: true, autoLoggedIn: true },
    ],
    [
      json(201, { success: true }),
      {
        success: true,
        autoLoggedIn: false,
        message: 'Account created successfully! Please login.',
      },
    ],
    [
      json(409, { success: false, error: 'USERNAME_TAKEN' }),
      { success: false, error: 'USERNAME_TAKEN' },
    ],
  ])('posts the form and answers %#', async (answer, result) => {
    const sent = scriptApi({ '/api/auth/register': [answer], [PROFILE]: [profile()] });
    expect(await env.auth.register('a@b.co', 'eight888', 'Ana', 'ana')).toEqual(result);
    expect(sent[0]?.body).toEqual({
      name: 'Ana',
      username: 'ana',
      email: 'a@b.co',
      password: 'eight888',
    });
    expect(env.auth.authState.isAuthenticated).toBe(
      'autoLoggedIn' in result && result.autoLoggedIn,
    );
  });
});

describe('logout', () => {
  it('refreshes an expired token, ends the server session, and signs out every tab', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    localStorage.setItem('vornel_session_id', 's1');
    const { authState } = env.auth;
    authState.user = { id: 'u1', $id: 'u1' } as never;
    authState.isAuthenticated = true;
    authState.jwt = tokenFor(-10);
    const fresh = tokenFor(900);
    const sent = scriptApi({
      [REFRESH]: [refreshed(fresh, 'r1', 's1')],
      '/api/auth/logout': [new Response(null, { status: 500 })],
    });
    const ran = recordServices(Date.now());
    const resetQueue = vi.fn();
    env.userScope.registerUserScopedReset('sendQueue', resetQueue);

    await env.auth.logout();
    expect(sent.map((r) => [r.path, r.body, r.authorization])).toEqual([
      [REFRESH, { refreshToken: 'r0' }, null],
      ['/api/auth/logout', { sessionId: 's1' }, `Bearer ${fresh}`],
    ]);
    expect([authState.isAuthenticated, authState.jwt, authState.isLoading]).toEqual([
      false,
      null,
      false,
    ]);
    expect(localStorage.getItem('vornel_refresh_token')).toBeNull();
    expect(ran).toEqual([['disconnect', 0]]);
    expect(resetQueue).toHaveBeenCalledOnce();
    await flush();
    expect(env.peer.received.at(-1)).toMatchObject({ type: 'logged-out' });
  });

  it('signs out locally when the server is unreachable', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    env.auth.authState.isAuthenticated = true;
    env.auth.authState.jwt = tokenFor(900);
    scriptApi({ '/api/auth/logout': [new TypeError('Failed to fetch')] });
    await env.auth.logout();
    expect(env.auth.authState.isAuthenticated).toBe(false);
    expect(localStorage.getItem('vornel_refresh_token')).toBeNull();
  });
});

describe('deleteAccount and restoreAccount', () => {
  function signedIn() {
    localStorage.setItem('vornel_refresh_token', 'r0');
    env.auth.authState.isAuthenticated = true;
    env.auth.authState.jwt = tokenFor(900);
  }

  it('a refusal for owned servers throws an error carrying them; nothing is cleared', async () => {
    signedIn();
    const servers = [{ id: 'srv1', name: 'Guild' }];
    scriptApi({
      '/api/users/me/delete': [
        json(409, {
          success: false,
          error: 'OWNS_SERVERS',
          message: 'Transfer your servers first',
          servers,
        }),
      ],
    });
    const error = await env.auth.deleteAccount('pw', 'bye').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(env.auth.AccountDeletionError);
    expect(error).toMatchObject({
      message: 'Transfer your servers first',
      code: 'OWNS_SERVERS',
      servers,
    });
    expect(env.auth.authState.isAuthenticated).toBe(true);
    expect(localStorage.getItem('vornel_refresh_token')).toBe('r0');
  });

  it('a deletion signs out every tab and answers the grace period', async () => {
    signedIn();
    const sent = scriptApi({
      '/api/users/me/delete': [json(200, { success: true, hardDeleteAt: '2026-03-15' })],
    });
    expect(await env.auth.deleteAccount('pw', 'bye')).toEqual({
      hardDeleteAt: '2026-03-15',
      graceDays: 14,
    });
    expect(sent[0]?.body).toEqual({ currentPassword: 'pw', reason: 'bye' });
    expect(env.auth.authState.isAuthenticated).toBe(false);
    expect(localStorage.getItem('vornel_refresh_token')).toBeNull();
    await flush();
    expect(env.peer.received).toMatchObject([{ type: 'logged-out' }]);
  });

  it('refuses without a token', async () => {
    scriptApi({});
    await expect(env.auth.deleteAccount('pw', '')).rejects.toThrow('Not signed in');
  });

  it.each([
    [json(400, { success: false, error: 'INVALID_RESTORE_TOKEN' }), 'INVALID_RESTORE_TOKEN'],
    [json(200, { success: true }), false],
    [
      json(200, { success: true, accessToken: 'bad', refreshToken: 'r' }),
      'Invalid token received after restore',
    ],
    [json(200, { success: true, accessToken: tokenFor(900), refreshToken: 'r1' }), true],
  ])('restoreAccount %#', async (answer, outcome) => {
    scriptApi({ '/api/users/me/restore': [answer], [PROFILE]: [profile()] });
    const result = await env.auth.restoreAccount('rt').catch((e: Error) => e.message);
    expect(result).toBe(outcome);
  });
});
