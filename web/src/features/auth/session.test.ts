import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flush, json, loadAuth, refreshed, scriptApi, tokenFor } from './testKit';

const REFRESH = '/api/auth/refresh';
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

/** Signed in as u1 with an access token that expires in `seconds`, refresh token "r0". */
function signIn(seconds = 600) {
  const token = tokenFor(seconds);
  localStorage.setItem('vornel_refresh_token', 'r0');
  localStorage.setItem('vornel_session_id', 's0');
  const { authState } = env.auth;
  authState.user = { id: 'u1', $id: 'u1' } as never;
  authState.isAuthenticated = true;
  authState.isLoading = false;
  authState.jwt = token;
  return token;
}

function revokedEvents(): string[] {
  const reasons: string[] = [];
  window.addEventListener('auth:session-revoked', (event) => {
    reasons.push((event as CustomEvent<{ reason: string }>).detail.reason);
  });
  return reasons;
}

describe('refreshAccessToken', () => {
  it('sends one request for callers of the same moment and reuses its token for 5 s', async () => {
    signIn();
    const fresh = tokenFor(900, { n: 1 });
    const sent = scriptApi({ [REFRESH]: [refreshed(fresh, 'r1'), refreshed(tokenFor(900), 'r2')] });
    const { refreshAccessToken } = env.auth;

    const results = await Promise.all([
      refreshAccessToken(),
      refreshAccessToken(),
      env.auth.getJWT(),
    ]);
    expect(results.slice(0, 2)).toEqual([fresh, fresh]);
    expect(sent.map((r) => r.body)).toEqual([{ refreshToken: 'r0' }]);
    expect(localStorage.getItem('vornel_refresh_token')).toBe('r1');
    expect(localStorage.getItem('vornel_session_id')).toBe('s1');
    expect(env.peer.received).toMatchObject([
      {
        type: 'refreshed',
        accessToken: fresh,
        refreshToken: 'r1',
        sessionId: 's1',
        at: Date.now(),
      },
    ]);

    await vi.advanceTimersByTimeAsync(4_900);
    expect(await refreshAccessToken()).toBe(fresh);
    expect(sent).toHaveLength(1);

    await vi.advanceTimersByTimeAsync(200);
    expect(await refreshAccessToken()).not.toBe(fresh);
    expect(sent.map((r) => r.body)).toEqual([{ refreshToken: 'r0' }, { refreshToken: 'r1' }]);
  });

  it('uses a peer tab token younger than 3 s instead of a request of its own', async () => {
    signIn();
    const sent = scriptApi({ [REFRESH]: [refreshed(tokenFor(900), 'r9')] });
    const peerToken = tokenFor(900, { peer: true });
    env.peer.postMessage({
      type: 'refreshed',
      accessToken: peerToken,
      refreshToken: 'r5',
      sessionId: 's5',
      at: Date.now(),
    });
    await flush();
    expect(env.auth.authState.jwt).toBe(peerToken);
    expect(localStorage.getItem('vornel_refresh_token')).toBe('r5');

    // The peer's settle time also opens the 5 s reuse window; past it, the peer window still holds.
    env.auth.authState.jwt = null;
    await vi.advanceTimersByTimeAsync(2_900);
    expect(await env.auth.refreshAccessToken()).toBe(peerToken);
    expect(sent).toHaveLength(0);

    await vi.advanceTimersByTimeAsync(200);
    env.auth.authState.jwt = null;
    await env.auth.refreshAccessToken();
    expect(sent.map((r) => r.body)).toEqual([{ refreshToken: 'r5' }]);
  });

  it.each([
    [
      'an error code that ends the session',
      json(401, { success: false, error: 'SESSION_REVOKED' }),
      true,
    ],
    ['401 with an empty body', new Response(null, { status: 401 }), true],
    ['403 with a body that is not JSON', new Response('<html>', { status: 403 }), true],
    ['ACCOUNT_DISABLED', json(403, { success: false, error: 'ACCOUNT_DISABLED' }), true],
    ['503 with an empty body', new Response(null, { status: 503 }), false],
    ['429', json(429, { success: false, message: 'slow down' }), false],
    ['500 with an unknown error code', json(500, { success: false, error: 'DB_DOWN' }), false],
    ['success without a refresh token', json(200, { success: true, accessToken: 'x' }), false],
    ['a network failure', new TypeError('Failed to fetch'), false],
  ])('%s: definitive=%s', async (_name, answer, definitive) => {
    const held = signIn();
    const reasons = revokedEvents();
    scriptApi({ [REFRESH]: [answer] });

    expect(await env.auth.refreshAccessToken()).toBeNull();
    await flush();
    const { authState } = env.auth;
    if (definitive) {
      expect(localStorage.getItem('vornel_refresh_token')).toBeNull();
      expect(localStorage.getItem('vornel_session_id')).toBeNull();
      expect([authState.isAuthenticated, authState.user, authState.jwt]).toEqual([
        false,
        null,
        null,
      ]);
      expect(env.peer.received).toMatchObject([{ type: 'logged-out' }]);
      expect(reasons).toHaveLength(1);
    } else {
      expect(localStorage.getItem('vornel_refresh_token')).toBe('r0');
      expect([authState.isAuthenticated, authState.jwt]).toEqual([true, held]);
      expect(env.peer.received).toEqual([]);
      expect(reasons).toEqual([]);
    }
  });

  it('keeps the session when a parallel request rotated the token first', async () => {
    const held = signIn();
    scriptApi({ [REFRESH]: [json(409, { success: false, error: 'REFRESH_TOKEN_RACE' })] });
    expect(await env.auth.refreshAccessToken()).toBe(held);
    expect(localStorage.getItem('vornel_refresh_token')).toBe('r0');
    expect(env.auth.authState.isAuthenticated).toBe(true);
  });

  it('signs out with the reason "no refresh token" when the stored token is gone', async () => {
    signIn();
    localStorage.removeItem('vornel_refresh_token');
    const reasons = revokedEvents();
    const sent = scriptApi({});
    expect(await env.auth.refreshAccessToken()).toBeNull();
    expect(reasons).toEqual([]);
    await flush();
    expect(reasons).toEqual(['no refresh token']);
    expect(sent).toEqual([]);
    expect(env.auth.authState.isAuthenticated).toBe(false);
  });

  it('drops an answer that arrives after the user signed out', async () => {
    signIn();
    let answer!: (response: Response) => void;
    scriptApi({ [REFRESH]: [new Promise<Response>((resolve) => (answer = resolve))] });
    const pending = env.auth.refreshAccessToken();
    await flush();
    env.auth.forceLocalLogout('test');
    answer(refreshed(tokenFor(900), 'r1'));
    expect(await pending).toBeNull();
    expect(localStorage.getItem('vornel_refresh_token')).toBeNull();
    expect(env.auth.authState.jwt).toBeNull();
  });
});

describe('getJWT', () => {
  it.each([
    [20, true],
    [40, false],
  ])('a token %s s from expiry is refreshed: %s', async (seconds, refreshes) => {
    const held = signIn(seconds);
    const fresh = tokenFor(900, { n: 2 });
    const sent = scriptApi({ [REFRESH]: [refreshed(fresh, 'r1')] });
    expect(await env.auth.getJWT()).toBe(refreshes ? fresh : held);
    expect(sent).toHaveLength(refreshes ? 1 : 0);
  });

  it('counts a token without exp, or one that does not decode, as expiring', async () => {
    for (const held of ['not-a-token', `${tokenFor(600).split('.')[0]}.e30.x`]) {
      env = await loadAuth();
      signIn();
      env.auth.authState.jwt = held;
      const sent = scriptApi({ [REFRESH]: [refreshed(tokenFor(900), 'r1')] });
      await env.auth.getJWT();
      expect(sent).toHaveLength(1);
    }
  });
});

describe('messages from other tabs', () => {
  it('a peer logout signs a signed-in tab out once; malformed messages are ignored', async () => {
    signIn();
    const reasons = revokedEvents();
    env.peer.postMessage({ type: 'refreshed', accessToken: 42, at: Date.now() });
    env.peer.postMessage({ type: 'logged-out' });
    await flush();
    expect(env.auth.authState.isAuthenticated).toBe(true);

    env.peer.postMessage({ type: 'logged-out', at: Date.now() });
    await flush();
    expect(env.auth.authState.isAuthenticated).toBe(false);
    expect(localStorage.getItem('vornel_refresh_token')).toBeNull();
    expect(reasons).toEqual(['peer tab logged out']);
  });
});

describe('forceLocalLogout', () => {
  it('clears the session, disconnects the gateway and resets user-scoped state', async () => {
    signIn();
    env.auth.authState.userCache.u2 = { id: 'u2', $id: 'u2' } as never;
    env.auth.authState.userCacheExpiry.u2 = Date.now() + 1000;
    const disconnectGateway = vi.fn();
    const resetQueue = vi.fn();
    env.setServices({ disconnectGateway });
    env.userScope.registerUserScopedReset('sendQueue', resetQueue);
    env.auth.authState.error = 'old';

    env.auth.forceLocalLogout('because');
    const { authState } = env.auth;
    expect([authState.user, authState.isAuthenticated, authState.jwt, authState.error]).toEqual([
      null,
      false,
      null,
      null,
    ]);
    expect(authState.isLoading).toBe(false);
    expect(disconnectGateway).toHaveBeenCalledOnce();
    expect(resetQueue).toHaveBeenCalledOnce();
    expect([authState.userCache, authState.userCacheExpiry]).toEqual([{}, {}]);
    expect(document.cookie).not.toContain('vornel_jwt=1');
  });
});
