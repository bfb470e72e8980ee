import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerSession } from '../../lib/api/apiFetch';
import type { User } from '../../lib/records/types';
import { authState } from '../auth';
import { getPresence, presenceState, resetPresence, updatePresence } from '../presence';
import { changeStatus, currentCustomStatus, loadOwnProfile, saveCustomStatus } from './status';

const ME = 'u-me';
let requests: { method: string; path: string; body: unknown }[];
let answer: { status: number; body: unknown };

beforeEach(() => {
  requests = [];
  answer = { status: 200, body: { success: true } };
  resetPresence();
  authState.user = { id: ME, $id: ME, username: 'me', avatarUrl: '' } as User;
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const parsed = new URL(url);
    requests.push({ method: init.method ?? 'GET', path: parsed.pathname + parsed.search, body: init.body ? JSON.parse(String(init.body)) : null });
    return new Response(JSON.stringify(answer.body), { status: answer.status, headers: { 'Content-Type': 'application/json' } });
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  authState.user = null;
  registerSession(null);
});

describe('changing the status', () => {
  it('sends the new status with the current text and emoji, and updates the own entry', async () => {
    updatePresence(ME, { isOnline: true, statusType: 'online', statusText: 'Deep work', statusEmoji: '🎧' });
    expect(await changeStatus('dnd')).toEqual({ success: true });
    expect(requests).toEqual([
      { method: 'PUT', path: '/api/users/status/custom', body: { statusType: 'dnd', statusText: 'Deep work', statusEmoji: '🎧' } },
    ]);
    expect(getPresence(ME)).toMatchObject({ statusType: 'dnd', isOnline: true, statusText: 'Deep work' });
  });

  it('choosing the status in effect sends nothing; with no entry that is online', async () => {
    expect(currentCustomStatus()).toEqual({ statusType: 'online', statusText: '', statusEmoji: '' });
    expect(await changeStatus('online')).toEqual({ success: true });
    expect(requests).toEqual([]);
  });

  it('invisible marks the own presence offline and keeps the custom text', async () => {
    updatePresence(ME, { isOnline: true, statusType: 'idle', statusText: 'Back soon' });
    await changeStatus('invisible');
    expect(getPresence(ME)).toMatchObject({ isOnline: false, statusType: 'invisible', statusText: 'Back soon' });
  });

  it('a refused change leaves the entry and answers the failure text', async () => {
    answer = { status: 500, body: { success: false, message: 'boom' } };
    const before = presenceState.presenceMap[ME];
    expect(await changeStatus('idle')).toEqual({ success: false, error: 'Failed to update status' });
    expect(presenceState.presenceMap[ME]).toBe(before);
  });
});

describe('saving a custom status', () => {
  it('sends all three and stores empty texts as none', async () => {
    updatePresence(ME, { isOnline: true, statusType: 'dnd', statusText: 'old', statusEmoji: '🔥' });
    expect(await saveCustomStatus({ statusType: 'online', statusText: '', statusEmoji: '' })).toEqual({ success: true });
    expect(requests[0]?.body).toEqual({ statusType: 'online', statusText: '', statusEmoji: '' });
    expect(getPresence(ME)).toMatchObject({ statusType: 'online', isOnline: true, statusText: undefined, statusEmoji: undefined });
  });

  it('never sends more than 128 characters', async () => {
    await saveCustomStatus({ statusType: 'idle', statusText: 'x'.repeat(140), statusEmoji: '' });
    expect((requests[0]?.body as { statusText: string }).statusText).toHaveLength(128);
  });
});

describe('the own profile', () => {
  it.each([
    ['a profile answer merges picture and user name', { success: true, user: { username: 'neo', avatarUrl: 'https://x.test/a.png' } }, { username: 'neo', avatarUrl: 'https://x.test/a.png' }],
    ['an answer without success changes nothing', { username: 'other' }, { username: 'me', avatarUrl: '' }],
  ])('%s', async (_, body, expected) => {
    answer = { status: 200, body };
    await loadOwnProfile(ME);
    expect(requests[0]?.path).toBe(`/get_profile?userId=${ME}`);
    expect(authState.user).toMatchObject(expected);
  });
});
