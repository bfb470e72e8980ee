import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { installFakeBridge } from '../../lib/testing/fakeBridge';

const users = vi.hoisted(() => ({ lookup: async (_ids: string[]): Promise<Record<string, unknown>> => ({}) }));
vi.mock('../auth', () => ({ getUsersByIds: (ids: string[]) => users.lookup(ids) }));

type Feed = typeof import('./overlayFeed');

async function loadFeed(inShell: boolean): Promise<Feed> {
  vi.resetModules();
  delete window.__DESKTOP_BRIDGE__;
  delete window.__FAKE_BRIDGE__;
  if (inShell) installFakeBridge();
  return import('./overlayFeed');
}

const sent = () => window.__FAKE_BRIDGE__!.calls.map((call) => [call.cmd, call.args]);

beforeEach(() => {
  localStorage.clear();
  users.lookup = async () => ({});
});

afterEach(() => {
  delete window.__DESKTOP_BRIDGE__;
  delete window.__FAKE_BRIDGE__;
});

test('in the shell: one entry per user, enriched from the user cache, sent as the call state', async () => {
  const feed = await loadFeed(true);
  users.lookup = async () => ({ u1: { name: 'Ana', avatarUrl: 'https://img/a.png' } });
  await feed.emitOverlayCallState({
    isInCall: true,
    participants: [{ userId: 'u1', userName: 'first' }, { userId: 'u1', userName: 'again' }, { id: 'u2', name: 'Bo' }],
    channelName: 'Lounge',
    callType: 'server_channel',
  });
  expect(sent()).toEqual([
    [
      'plugin:event|emit',
      {
        event: 'overlay://call-state',
        payload: {
          isInCall: true,
          channelName: 'Lounge',
          callType: 'server_channel',
          participants: [
            { userId: 'u1', userName: 'Ana', avatarUrl: 'https://img/a.png' },
            { id: 'u2', name: 'Bo', userId: 'u2', userName: 'Bo', avatarUrl: null },
          ],
        },
      },
    ],
  ]);
});

test('a failed user look-up sends the entries with their own names', async () => {
  const feed = await loadFeed(true);
  users.lookup = async () => Promise.reject(new Error('offline'));
  await feed.emitOverlayCallState({ isInCall: true, participants: [{ userId: 'u1', name: 'Own' }], channelName: 'x', callType: 'dm' });
  expect(sent()[0]![1]).toMatchObject({ payload: { participants: [{ userId: 'u1', userName: 'Own' }] } });
  expect(console.warn).toHaveBeenCalledWith(expect.any(String), 'Failed to enrich overlay participants:', expect.anything());
});

test('show uses the stored corner; with the overlay off nothing is sent but hide still is', async () => {
  const feed = await loadFeed(true);
  localStorage.setItem('vornel-overlay-position', 'bottom-left');
  await feed.showOverlayWindow();
  localStorage.setItem('vornel-overlay-enabled', 'false');
  await feed.showOverlayWindow();
  await feed.emitOverlayCallState(feed.EMPTY_OVERLAY_STATE);
  await feed.hideOverlayWindow();
  expect(sent()).toEqual([
    ['show_overlay', { position: 'bottom-left' }],
    ['hide_overlay', undefined],
  ]);
});

test('in a browser nothing reaches for the shell', async () => {
  const feed = await loadFeed(false);
  await expect(feed.showOverlayWindow()).resolves.toBeUndefined();
  await expect(feed.emitOverlayCallState(feed.EMPTY_OVERLAY_STATE)).resolves.toBeUndefined();
  await expect(feed.hideOverlayWindow()).resolves.toBeUndefined();
});

test("the media engine's overlay events pass the same gate: a disabled overlay gets none", async () => {
  const feed = await loadFeed(true);
  const speakers = { activeSpeakers: ['u1'], activeSpeakerNames: ['Ana'], dominantSpeaker: 'u1' };
  localStorage.setItem('vornel-overlay-enabled', 'false');
  await feed.emitOverlayEvent('overlay://state-update', speakers);
  expect(sent()).toEqual([]);
  localStorage.removeItem('vornel-overlay-enabled');
  await feed.emitOverlayEvent('overlay://state-update', speakers);
  expect(sent()).toEqual([['plugin:event|emit', { event: 'overlay://state-update', payload: speakers }]]);
});
