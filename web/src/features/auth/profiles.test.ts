import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, loadAuth, scriptApi, tokenFor } from './testKit';

let env: Awaited<ReturnType<typeof loadAuth>>;

beforeEach(async () => {
  vi.useFakeTimers({ now: new Date('2026-03-01T10:00:00Z') });
  localStorage.clear();
  env = await loadAuth();
  env.auth.authState.jwt = tokenFor(3600);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** Profiles answered after 10 ms each; records how many were in flight at once. */
function profileServer(failing: string[] = []) {
  let inFlight = 0;
  const peaks: number[] = [];
  const sent = scriptApi({
    '/get_profile': async (request) => {
      const id = new URLSearchParams(request.query).get('userId') ?? '';
      inFlight += 1;
      peaks.push(inFlight);
      await new Promise((resolve) => setTimeout(resolve, 10));
      inFlight -= 1;
      return failing.includes(id)
        ? json(404, { success: false, message: 'User not found' })
        : json(200, { user: { $id: id, username: `name-${id}` } });
    },
  });
  return { sent, peaks };
}

describe('getUsersByIds', () => {
  it('fetches 25 unknown ids in batches of 10, 10 and 5, one batch after another', async () => {
    const { sent, peaks } = profileServer();
    const ids = Array.from({ length: 25 }, (_, i) => `id${i}`);
    const done = env.auth.getUsersByIds([...ids, 'id0', 'id1']);
    await vi.advanceTimersByTimeAsync(100);
    const users = await done;
    expect(Object.keys(users)).toHaveLength(25);
    expect(users.id7).toMatchObject({ id: 'id7', $id: 'id7', username: 'name-id7' });
    expect(sent.map((r) => r.at - sent[0]!.at)).toEqual([
      ...Array<number>(10).fill(0),
      ...Array<number>(10).fill(10),
      ...Array<number>(5).fill(20),
    ]);
    expect(Math.max(...peaks)).toBe(10);
  });

  it('uses fresh cache entries and leaves a failed id out', async () => {
    const { sent } = profileServer(['bad']);
    await vi.advanceTimersByTimeAsync(0);
    const first = env.auth.getUsersByIds(['a', 'bad']);
    await vi.advanceTimersByTimeAsync(20);
    expect(Object.keys(await first)).toEqual(['a']);

    const second = env.auth.getUsersByIds(['a', 'b']);
    await vi.advanceTimersByTimeAsync(20);
    expect(Object.keys(await second).sort()).toEqual(['a', 'b']);
    expect(sent.map((r) => r.query)).toEqual(['?userId=a', '?userId=bad', '?userId=b']);
    expect(await env.auth.getUsersByIds([])).toEqual({});
  });
});

describe('getUserById and the cache', () => {
  it('caches for 5 minutes and sweeps expired entries at most every 10 minutes', async () => {
    const { sent } = profileServer();
    const fetchUser = async (id: string) => {
      const user = env.auth.getUserById(id);
      await vi.advanceTimersByTimeAsync(10);
      return user;
    };
    await fetchUser('a b');
    await fetchUser('a b');
    expect(sent.map((r) => r.query)).toEqual(['?userId=a%20b']);

    await vi.advanceTimersByTimeAsync(300_000);
    await fetchUser('c');
    // The sweep ran at the first call; the expired entry stays until the next one is due.
    expect(Object.keys(env.auth.authState.userCache).sort()).toEqual(['a b', 'c']);
    await vi.advanceTimersByTimeAsync(300_000);
    env.auth.cleanupExpiredCache();
    expect(Object.keys(env.auth.authState.userCache)).toEqual([]);
    await fetchUser('a b');
    expect(sent).toHaveLength(3);
  });

  it('passes failures to the caller', async () => {
    profileServer(['x']);
    const result = env.auth.getUserById('x').catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(10);
    expect(await result).toBe('User not found');
  });
});

describe('user names', () => {
  it.each([
    [json(200, { success: true, exists: true, username: 'Ana' }), { username: 'Ana' }, true],
    [json(200, { success: true, exists: false }), null, false],
    [json(200, { success: true }), null, true],
    [json(500, { success: false }), null, true],
    [new TypeError('Failed to fetch'), null, true],
  ])('answer %# gives %j and exists=%s', async (answer, byName, exists) => {
    const sent = scriptApi({
      '/check_username': [answer, answer instanceof Response ? answer.clone() : answer],
    });
    expect(await env.auth.getUserByUsername('ana b')).toEqual(byName);
    expect(await env.auth.checkUsernameExists('ana b')).toBe(exists);
    expect(sent.map((r) => [r.query, r.authorization])).toEqual([
      ['?username=ana%20b', null],
      ['?username=ana%20b', null],
    ]);
  });
});

describe('normalizeUser and updateUserProfile', () => {
  it.each([
    [{ $id: 'a' }, { id: 'a', $id: 'a' }],
    [{ id: 'b' }, { id: 'b', $id: 'b' }],
    [
      { id: 'c', $id: 'd' },
      { id: 'c', $id: 'd' },
    ],
  ])('%j', (record, ids) => {
    expect(env.auth.normalizeUser(record)).toEqual(ids);
  });

  it('merges into the user and the own cache entry, never over the ids', () => {
    const { authState } = env.auth;
    authState.user = { id: 'u1', $id: 'u1', bio: '' } as never;
    authState.userCache.u1 = { id: 'u1', $id: 'u1', bio: '' } as never;
    env.auth.updateUserProfile({ bio: 'new', id: 'other' });
    expect(authState.user).toEqual({ id: 'u1', $id: 'u1', bio: 'new' });
    expect(authState.userCache.u1).toEqual({ id: 'u1', $id: 'u1', bio: 'new' });
  });
});
