import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Detection = typeof import('./activityDetection');
type Answer = unknown | Error | Promise<unknown>;

const GAME_A = { name: 'Alpha Quest', exe_name: 'alphaquest', id: '1001', icon: 'a'.repeat(32) };
const GAME_B = { name: 'Beta Racer', exe_name: 'BetaRacer.exe', id: '1002', icon: null };

let answers: Record<string, Answer>;
let invoked: string[];
let requests: { method: string; path: string; raw: string | null }[];
let status: number;

// A fresh module graph is a fresh page: no current activity, no timer, the bridge read anew.
async function load(inShell = true): Promise<Detection> {
  vi.resetModules();
  delete window.__DESKTOP_BRIDGE__;
  if (inShell) {
    window.__DESKTOP_BRIDGE__ = {
      invoke: async (cmd: string) => {
        invoked.push(cmd);
        const answer = await answers[cmd];
        if (answer instanceof Error) throw answer.message;
        return answer;
      },
      registerCallback: () => 0,
      unregisterCallback: () => undefined,
    };
  }
  const { registerSession } = await import('../../lib/api/apiFetch');
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  return import('./activityDetection');
}

const posted = () => requests.filter((r) => r.method === 'POST').map((r) => JSON.parse(r.raw ?? 'null'));
const deletes = () => requests.filter((r) => r.method === 'DELETE').length;
const infoLines = () => vi.mocked(console.info).mock.calls.map((args) => String(args[1]));
const settle = () => vi.advanceTimersByTimeAsync(0);
const nextPoll = () => vi.advanceTimersByTimeAsync(30_000);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  answers = { get_running_games: [], get_spotify_track: null };
  invoked = [];
  requests = [];
  status = 200;
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    requests.push({ method: init.method ?? 'GET', path: new URL(url).pathname, raw: init.body ? String(init.body) : null });
    return new Response(JSON.stringify({ success: status < 400 }), { status, headers: { 'Content-Type': 'application/json' } });
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  delete window.__DESKTOP_BRIDGE__;
});

describe('activity detection', () => {
  it('polls at once and every 30 s, reporting one game once while it keeps running', async () => {
    answers.get_running_games = [GAME_A];
    const detection = await load();
    detection.startActivityDetection();
    detection.startActivityDetection();
    await settle();
    expect(invoked).toEqual(['get_running_games']);
    await nextPoll();
    await nextPoll();
    expect(invoked).toEqual(['get_running_games', 'get_running_games', 'get_running_games']);
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ method: 'POST', path: '/api/users/activity' });
    expect(requests[0]?.raw).toBe(JSON.stringify({ name: 'Alpha Quest', type: 'playing', appId: '1001', iconHash: 'a'.repeat(32) }));
    expect(infoLines()).toEqual(['[Activity] Started playing: "Alpha Quest"']);
  });

  it.each([
    ['A then B: one report for B, logged as changed', [[GAME_A], [GAME_B]], 2, 0, 'Changed → playing: "Beta Racer"'],
    ['two games: the first of the list', [[GAME_B, GAME_A]], 1, 0, 'Started playing: "Beta Racer"'],
    ['a game, then none: one withdraw, logged as stopped', [[GAME_A], [], []], 1, 1, 'Stopped: "Alpha Quest"'],
    ['a game whose name only changes its id or icon is no change', [[GAME_A], [{ ...GAME_A, id: '7', icon: null }]], 1, 0, 'Started playing: "Alpha Quest"'],
  ])('%s', async (_, lists, reports, withdrawals, lastLine) => {
    const detection = await load();
    answers.get_running_games = lists[0];
    detection.startActivityDetection();
    await settle();
    for (const list of lists.slice(1)) {
      answers.get_running_games = list;
      await nextPoll();
    }
    expect(posted()).toHaveLength(reports);
    expect(deletes()).toBe(withdrawals);
    expect(infoLines().at(-1)).toBe(`[Activity] ${lastLine}`);
  });

  it('sends a game without an icon with an empty icon hash', async () => {
    answers.get_running_games = [GAME_B];
    const detection = await load();
    detection.startActivityDetection();
    await settle();
    expect(posted()).toEqual([{ name: 'Beta Racer', type: 'playing', appId: '1002', iconHash: '' }]);
  });

  it.each([
    ['a track', { track: 'Song Two' }, [{ name: 'Song Two', type: 'listening', appId: '', iconHash: '' }]],
    ['null', null, []],
    ['an empty track', { track: '' }, []],
  ])('without a game asks for the track; %s', async (_, track, reports) => {
    answers.get_spotify_track = track;
    const detection = await load();
    detection.startActivityDetection();
    await settle();
    expect(invoked).toEqual(['get_running_games', 'get_spotify_track']);
    expect(posted()).toEqual(reports);
  });

  it('does not send a failed report again while the same game runs, and does once it changes', async () => {
    answers.get_running_games = [GAME_A];
    status = 500;
    const detection = await load();
    detection.startActivityDetection();
    await settle();
    await nextPoll();
    expect(posted()).toHaveLength(1);
    expect(vi.mocked(console.error).mock.calls.map((args) => args[1])).toEqual(['Poll error:']);
    status = 200;
    answers.get_running_games = [GAME_B];
    await nextPoll();
    expect(posted().map((body) => body.name)).toEqual(['Alpha Quest', 'Beta Racer']);
  });

  it('logs a rejected command as a poll error and polls again as usual', async () => {
    answers.get_running_games = new Error('scan failed');
    const detection = await load();
    detection.startActivityDetection();
    await settle();
    expect(vi.mocked(console.error).mock.calls[0]?.slice(1)).toEqual(['Poll error:', 'scan failed']);
    answers.get_running_games = [GAME_A];
    await nextPoll();
    expect(posted()).toHaveLength(1);
  });

  it('switch off at sign-in: no poll; on: an immediate poll; off while reported: one withdraw, no more polls', async () => {
    localStorage.setItem('vornel-game-detection', 'false');
    answers.get_running_games = [GAME_A];
    const detection = await load();
    detection.startActivityDetection();
    await nextPoll();
    expect(invoked).toEqual([]);
    detection.setActivityDetectionEnabled(true);
    expect(localStorage.getItem('vornel-game-detection')).toBe('true');
    await settle();
    expect(posted()).toHaveLength(1);
    detection.setActivityDetectionEnabled(false);
    expect(localStorage.getItem('vornel-game-detection')).toBe('false');
    await nextPoll();
    await nextPoll();
    expect(invoked).toHaveLength(1);
    expect(deletes()).toBe(1);
  });

  it('outside the shell stores the switch but neither polls nor sends', async () => {
    const detection = await load(false);
    detection.setActivityDetectionEnabled(true);
    detection.startActivityDetection();
    await nextPoll();
    detection.stopActivityDetection();
    expect(localStorage.getItem('vornel-game-detection')).toBe('true');
    expect(requests).toEqual([]);
  });

  it('stopping without an activity sends nothing; a poll answered after the stop reports nothing', async () => {
    let release: (games: unknown) => void = () => undefined;
    answers.get_running_games = new Promise((resolve) => (release = resolve));
    const detection = await load();
    detection.startActivityDetection();
    await settle();
    detection.stopActivityDetection();
    release([GAME_A]);
    await settle();
    expect(requests).toEqual([]);
  });

  it('a withdraw that fails on stop is dropped quietly', async () => {
    answers.get_running_games = [GAME_A];
    const detection = await load();
    detection.startActivityDetection();
    await settle();
    status = 401;
    detection.stopActivityDetection();
    await settle();
    expect(deletes()).toBe(1);
    expect(console.error).not.toHaveBeenCalled();
  });
});
