import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { authState } from '../features/auth';
import { ensureBuffer, messageState } from '../features/messages';
import { tokenFor } from '../features/auth/testKit';
import { addTab, railState, tabState } from '../features/frame';
import { channelActions, serverStoreState } from '../features/servers';
import { ports } from '../features/servers/ports';
import { app } from '../lib/appPort';
import type { User } from '../lib/records/types';
import { silentAppPort } from '../lib/testing/silentApp';
import { resetUserScopedState } from '../lib/userScope';
import { eventRouter } from '../realtime/eventRouter';
import { EVENT_NAMES, EVENTS_WITHOUT_PROCESSOR } from '../realtime/events';
import { EVENT_SCHEMAS } from '../lib/records/eventSchemas';
import { compose, type Composition } from './composition';
import * as signedIn from './signedInParts';
import { resolveChannelForServer } from './services/navigation';

// What composition.ts still stands in for. An entry whose feature lands leaves this list in the
// same change; one that a built feature provides must never appear here.
const NOT_BUILT = [
  'Voice state',
  'Notification preferences store',
  'Server tag rewrite of loaded messages',
  'Key bindings store',
  'Customisation store',
  'Server tag store',
  'Screening store',
  'Pin store',
  'Saved messages',
  'Report dialog',
  'Profile card',
  'Server emoji store',
  'Expression picker',
  'Server profile dialog',
  'Channel dialogs',
  'Voice participant menu',
  'Member list view',
  'Direct message calls',
  'Reaction batch loader',
  'In-call user panel',
  'Language packs',
  'Task store',
  'Calendar store',
  'Notification store',
];

let composition: Composition;

beforeAll(() => {
  // Before compose() nothing is joined: a store that asks throws instead of doing nothing.
  expect(() => app()).toThrow('App port is not set');
  composition = compose({ queryClient: null, app: silentAppPort(), signedIn });
});

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
  resetUserScopedState();
});

function signIn(): void {
  authState.user = { id: 'u1', $id: 'u1' } as User;
  authState.jwt = tokenFor(3600);
  vi.stubGlobal('fetch', async () => new Response('{}', { status: 200 }));
}

const READY = {
  servers: {
    s1: {
      server: { id: 's1', name: 'One' },
      channels: [
        { channel_id: 'voice', server_id: 's1', name: 'talk', type: 'voice', position: 0 },
        { channel_id: 'general', server_id: 's1', name: 'general', type: 'text', position: 1 },
        { channel_id: 'random', server_id: 's1', name: 'random', type: 'text', position: 2 },
      ],
      categories: [],
    },
  },
};

it('stands in only for features not built yet', () => {
  expect(composition.notBuilt).toEqual(NOT_BUILT);
});

it('runs once per page', () => {
  expect(() => compose({ queryClient: null })).toThrow('compose() runs once per page');
});

it('every gateway event has a processor but the ones no store takes', () => {
  const unhandled = EVENT_NAMES.filter((event) => !eventRouter.handles(event));
  expect(unhandled).toEqual(EVENTS_WITHOUT_PROCESSOR);
});

// A store's processor joins with its events' schemas (lib/records/eventSchemas.ts).
it('every event a built store takes has a schema, and every schema names a gateway event', () => {
  expect(eventRouter.eventsWithoutSchema()).toEqual([]);
  const names = new Set<string>(EVENT_NAMES);
  expect(Object.keys(EVENT_SCHEMAS).filter((event) => !names.has(event))).toEqual([]);
});

it('the page offers the refused-event table on the console', () => {
  const helper = (globalThis as { debugEventValidation?: () => unknown }).debugEventValidation;
  expect(helper?.()).toEqual(eventRouter.rejected());
});

it('an entry of a feature not built yet says so once and answers nothing', () => {
  const warn = vi.mocked(console.warn);
  ports().keyBindings.hydrateKeybinds({ a: 'b' });
  ports().keyBindings.hydrateKeybinds({ c: 'd' });
  const told = warn.mock.calls.map((call) => call.join(' ')).filter((line) => line.includes('Key bindings store'));
  expect(told).toHaveLength(1);
  expect(told[0]).toContain('Key bindings store is not built yet');
  expect(ports().presence.onlineChanged('u2', true)).toBe(false);
});

it('the page offers the permission store’s console helpers', () => {
  expect(typeof (globalThis as { debugPermissions?: unknown }).debugPermissions).toBe('function');
});

it('a server that SESSION_READY delivered opens on its first text channel', () => {
  signIn();
  eventRouter.dispatch('SESSION_READY', READY);
  expect(resolveChannelForServer('s1')).toBe('general');
  expect(resolveChannelForServer('unknown')).toBeNull();
});

it('the channel the user opens is remembered as the server’s last visited one', () => {
  signIn();
  eventRouter.dispatch('SESSION_READY', READY);
  const random = serverStoreState.serverChannels.s1?.find((channel) => channel.id === 'random');
  channelActions.setCurrentChannel(random ?? null);
  expect(resolveChannelForServer('s1')).toBe('random');
});

it('a change of user drops the server store and the message buffers', () => {
  signIn();
  eventRouter.dispatch('SESSION_READY', READY);
  ensureBuffer('general', false);
  resetUserScopedState();
  expect(serverStoreState.servers).toEqual([]);
  expect(messageState.channels).toEqual({});
});

it('the rail’s baseline is the first hydrated server list; a change of user drops it and the tabs', () => {
  signIn();
  eventRouter.dispatch('SESSION_READY', READY);
  expect(railState).toMatchObject({ userId: 'u1', known: ['s1'], pins: [] });
  addTab('server', 's1');
  resetUserScopedState();
  expect(railState).toMatchObject({ userId: null, known: null, pins: [] });
  expect(tabState.tabs).toEqual([]);
  expect(localStorage.getItem('vornel-server-tabs')).toBe('{"state":{"tabs":[],"activeTabId":null},"version":2}');
});
