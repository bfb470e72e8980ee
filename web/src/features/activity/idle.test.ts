import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Idle = typeof import('./idleDetection');
type Presence = typeof import('../presence');

const ME = 'u-me';
let sent: string[];
let status: number;
let visibility: DocumentVisibilityState;

async function load(): Promise<{ idle: Idle; presence: Presence }> {
  vi.resetModules();
  const { registerSession } = await import('../../lib/api/apiFetch');
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  return { idle: await import('./idleDetection'), presence: await import('../presence') };
}

// jsdom's page never hides, so the tests set what the document reports and announce the change.
function setVisibility(state: DocumentVisibilityState): void {
  visibility = state;
  document.dispatchEvent(new Event('visibilitychange'));
}

const minutes = (n: number) => vi.advanceTimersByTimeAsync(n * 60_000);
const input = (name = 'mousemove') => document.dispatchEvent(new Event(name));

beforeEach(() => {
  vi.useFakeTimers();
  sent = [];
  status = 200;
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    expect([init.method, new URL(url).pathname]).toEqual(['PUT', '/api/users/status/custom']);
    sent.push(JSON.parse(String(init.body)).statusType);
    expect(Object.keys(JSON.parse(String(init.body)))).toEqual(['statusType']);
    return new Response('{"success":true}', { status, headers: { 'Content-Type': 'application/json' } });
  });
});

let loaded: Idle | null = null;
afterEach(() => {
  loaded?.stopIdleDetection();
  loaded = null;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function start(presence?: { statusType: 'dnd' | 'invisible' | 'online' }) {
  const modules = await load();
  loaded = modules.idle;
  if (presence) modules.presence.updatePresence(ME, { isOnline: true, ...presence });
  modules.idle.startIdleDetection(ME);
  return modules;
}

describe('idle detection', () => {
  it('visible: exactly 10 minutes is not idle; the first check after it is', async () => {
    await start();
    await minutes(10);
    expect(sent).toEqual([]);
    await minutes(1);
    expect(sent).toEqual(['idle']);
    await minutes(5);
    expect(sent).toEqual(['idle']);
  });

  it('input resets the wait and, once idle, sets "online" once', async () => {
    await start();
    await minutes(9);
    input('keydown');
    await minutes(10);
    expect(sent).toEqual([]);
    await minutes(1);
    expect(sent).toEqual(['idle']);
    input('scroll');
    input('mousedown');
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['idle', 'online']);
  });

  it.each([
    ['hidden at start', 'start', 3],
    ['hidden later: counted from the moment of hiding', 'later', 6],
  ])('hidden: idle after more than 2 minutes (%s)', async (_, when, checks) => {
    if (when === 'start') visibility = 'hidden';
    await start();
    if (when === 'later') {
      await minutes(3);
      setVisibility('hidden');
      await minutes(0.5);
    }
    for (let done = when === 'later' ? 3 : 0; done < checks - 1; done += 1) await minutes(1);
    expect(sent).toEqual([]);
    await minutes(1);
    expect(sent).toEqual(['idle']);
  });

  it('the page becoming visible counts as input', async () => {
    visibility = 'hidden';
    await start();
    await minutes(3);
    expect(sent).toEqual(['idle']);
    setVisibility('visible');
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['idle', 'online']);
    await minutes(10);
    expect(sent).toEqual(['idle', 'online']);
  });

  it.each(['dnd', 'invisible'] as const)('never sets idle over "%s", and input sends nothing', async (statusType) => {
    await start({ statusType });
    await minutes(30);
    input();
    await minutes(1);
    expect(sent).toEqual([]);
  });

  it('input while blocked keeps the idle flag: "online" goes at the first input after the block ends', async () => {
    const { presence } = await start({ statusType: 'online' });
    await minutes(11);
    presence.updatePresence(ME, { statusType: 'dnd' });
    input();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['idle']);
    presence.updatePresence(ME, { statusType: 'online' });
    input();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['idle', 'online']);
  });

  it('stopping while idle sends "online" once, and stops watching', async () => {
    const { idle } = await start();
    await minutes(11);
    idle.stopIdleDetection();
    idle.stopIdleDetection();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['idle', 'online']);
    input();
    await minutes(20);
    expect(sent).toEqual(['idle', 'online']);
  });

  it('a second start while watching is ignored; stopping while active sends nothing', async () => {
    const { idle } = await start();
    await minutes(5);
    idle.startIdleDetection(ME);
    await minutes(6);
    expect(sent).toEqual(['idle']);
    input();
    await vi.advanceTimersByTimeAsync(0);
    idle.stopIdleDetection();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(['idle', 'online']);
  });

  it('a failed status request is logged at debug level and keeps the idle flag', async () => {
    status = 500;
    await start();
    await minutes(11);
    await minutes(5);
    expect(sent).toEqual(['idle']);
    expect(vi.mocked(console.debug).mock.calls.some((args) => String(args[1]).startsWith('Failed to update presence to "idle":'))).toBe(true);
  });
});
