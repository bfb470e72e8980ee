import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadAuth, makeToken, refreshed, scriptApi, tokenFor } from './testKit';
import { proactiveDelay } from './tokenRefresh';

describe('proactiveDelay', () => {
  const now = 1_700_000_000_000;
  it.each([
    [makeToken({ exp: now / 1000 + 900 }), 720_000],
    [makeToken({ exp: now / 1000 + 30 }), 60_000],
    [makeToken({ exp: now / 1000 - 30 }), 60_000],
    [makeToken({ exp: now / 1000 + 365 * 86_400 }), 2 ** 31 - 1],
    [makeToken({ uid: 'u' }), 300_000],
    [null, 300_000],
  ])('%s -> %s ms', (token, delay) => {
    expect(proactiveDelay(token, now)).toBe(delay);
  });
});

describe('startProactiveRefresh', () => {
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

  it('refreshes at 80 % of the life left, again after a failure, and stops when told', async () => {
    localStorage.setItem('vornel_refresh_token', 'r0');
    env.auth.authState.isAuthenticated = true;
    env.auth.authState.jwt = tokenFor(1000);
    const sent = scriptApi({
      '/api/auth/refresh': [new Response(null, { status: 503 }), refreshed(tokenFor(500), 'r1')],
    });
    const { startProactiveRefresh } = await import('./tokenRefresh');
    const start = Date.now();
    const stop = startProactiveRefresh();

    await vi.advanceTimersByTimeAsync(799_999);
    expect(sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(1);
    // Failed: the old token has 200 s left, so the next try comes after 160 s.
    await vi.advanceTimersByTimeAsync(160_000);
    expect(sent.map((r) => r.at - start)).toEqual([800_000, 960_000]);
    // The new token lives 500 s: the next run is due 400 s later, but the schedule is stopped.
    stop();
    await vi.advanceTimersByTimeAsync(1_000_000);
    expect(sent).toHaveLength(2);
  });
});

describe('useTokenRefresh', () => {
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

  it('runs only while signed in: signing out and unmounting cancel the timer', async () => {
    const { renderHook, act } = await import('@testing-library/react');
    const { useTokenRefresh } = await import('./tokenRefresh');
    localStorage.setItem('vornel_refresh_token', 'r0');
    const sent = scriptApi({
      '/api/auth/refresh': () => refreshed(tokenFor(100), `r${Date.now()}`),
    });
    const { authState } = env.auth;
    authState.jwt = tokenFor(100);
    authState.isAuthenticated = true;
    const view = renderHook(() => useTokenRefresh());

    await act(() => vi.advanceTimersByTimeAsync(80_000));
    expect(sent).toHaveLength(1);
    await act(async () => {
      authState.isAuthenticated = false;
    });
    await act(() => vi.advanceTimersByTimeAsync(500_000));
    expect(sent).toHaveLength(1);

    await act(async () => {
      authState.isAuthenticated = true;
    });
    view.unmount();
    await vi.advanceTimersByTimeAsync(500_000);
    expect(sent).toHaveLength(1);
  });
});
