import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flush, json, loadAuth, scriptApi, tokenFor } from './testKit';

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

function signIn(seconds = 600) {
  localStorage.setItem('vornel_refresh_token', 'r0');
  localStorage.setItem('vornel_session_id', 's0');
  const { authState } = env.auth;
  authState.user = { id: 'u1', $id: 'u1' } as never;
  authState.isAuthenticated = true;
  authState.isLoading = false;
  authState.jwt = tokenFor(seconds);
}

/** Counts the sign-outs: user-scoped resets, gateway disconnects, tab messages, revocation events. */
function countSignOuts() {
  const counts = { resets: 0, disconnects: 0, revokedEvents: 0 };
  env.userScope.registerUserScopedReset('probe', () => {
    counts.resets += 1;
  });
  env.setServices({
    disconnectGateway: () => {
      counts.disconnects += 1;
    },
  });
  window.addEventListener('auth:session-revoked', () => {
    counts.revokedEvents += 1;
  });
  return counts;
}

const tabMessages = () =>
  env.peer.received.filter((m) => (m as { type: string }).type === 'logged-out').length;

const revoked = (payload: unknown) => env.auth.sessionRevokedProc.SESSION_REVOKED?.(payload, {} as never);

describe('local sign-out happens once', () => {
  it.each([
    ['logout, then the gateway revocation, then a refused refresh', ['logout', 'revoked', 'refused']],
    ['the gateway revocation, then logout, then a refused refresh', ['revoked', 'logout', 'refused']],
    ['a refused refresh, then the revocation, then logout', ['refused', 'revoked', 'logout']],
  ])('%s', async (_name, order) => {
    signIn(10);
    const counts = countSignOuts();
    scriptApi({
      '/api/auth/refresh': () => json(401, { success: false, error: 'SESSION_REVOKED' }),
      '/api/auth/logout': () => json(401, { success: false, error: 'SESSION_REVOKED' }),
    });
    const steps: Promise<unknown>[] = [];
    for (const step of order) {
      if (step === 'logout') steps.push(env.auth.logout());
      if (step === 'revoked') revoked({ sessionId: 's0' });
      if (step === 'refused') steps.push(env.auth.refreshAccessToken());
    }
    await Promise.all(steps);
    await flush();
    expect(env.auth.authState.isAuthenticated).toBe(false);
    expect([counts.resets, counts.disconnects, tabMessages()]).toEqual([1, 1, 1]);
    expect(counts.revokedEvents).toBeLessThanOrEqual(1);
  });
});

describe('SESSION_REVOKED', () => {
  it.each([
    ['this session', { sessionId: 's0' }, false],
    ['no session named', {}, false],
    ['another session', { sessionId: 's9' }, true],
  ])('naming %s keeps the session: %s', async (_name, payload, kept) => {
    signIn();
    const counts = countSignOuts();
    revoked(payload);
    await flush();
    expect(env.auth.authState.isAuthenticated).toBe(kept);
    expect(counts.revokedEvents).toBe(kept ? 0 : 1);
  });

  it('tells a revocation from elsewhere by its reason', async () => {
    signIn();
    const reasons: unknown[] = [];
    window.addEventListener('auth:session-revoked', (event) => {
      reasons.push((event as CustomEvent<{ reason: string }>).detail.reason);
    });
    revoked({ sessionId: 's0', reason: 'revoked by the user' });
    await flush();
    expect(reasons).toEqual(['socket: revoked by the user']);
    expect(reasons.map(env.auth.endedElsewhere)).toEqual([true]);
    expect(env.auth.endedElsewhere('peer tab logged out')).toBe(false);
  });
});
