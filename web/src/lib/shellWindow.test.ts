import { afterEach, expect, it } from 'vitest';
import { loadWithFakeBridge, removeBridge } from './testing/bridgeHarness';
import type { FakeBridgeOptions, FakeReply, FakeWindowState } from './testing/fakeBridge';

afterEach(removeBridge);

async function inShell(window: Partial<FakeWindowState> = {}, options: FakeBridgeOptions = {}) {
  const { fake } = await loadWithFakeBridge(options);
  Object.assign(fake.windowState, window);
  const controls = await import('./shellWindow');
  const changes = () => fake.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith('plugin:window|is_'));
  return { fake, controls, changes };
}

it.each([
  { from: 'a plain window', window: {}, sends: [['plugin:window|set_fullscreen', { value: true }]], after: { fullscreen: true, maximized: false } },
  { from: 'full screen', window: { fullscreen: true }, sends: [['plugin:window|set_fullscreen', { value: false }]], after: { fullscreen: false, maximized: false } },
  { from: 'maximised', window: { maximized: true }, sends: [['plugin:window|toggle_maximize', undefined]], after: { fullscreen: false, maximized: false } },
  {
    from: 'maximised and full screen',
    window: { maximized: true, fullscreen: true },
    sends: [['plugin:window|set_fullscreen', { value: false }]],
    after: { fullscreen: false, maximized: true },
  },
])('the maximise button from $from', async ({ window, sends, after }) => {
  const { fake, controls } = await inShell(window);
  await controls.toggleWindowEnlarged();
  const changed = fake.calls.filter((call) => !call.cmd.startsWith('plugin:window|is_')).map((call) => [call.cmd, call.args]);
  expect(changed).toEqual(sends);
  expect({ fullscreen: fake.windowState.fullscreen, maximized: fake.windowState.maximized }).toEqual(after);
});

it('a failing state query counts as "no": the button still acts, and nothing throws', async () => {
  const { controls, changes } = await inShell({}, { replies: { 'plugin:window|is_fullscreen': { error: 'no window' } } });
  await controls.toggleWindowEnlarged();
  expect(changes()).toEqual(['plugin:window|set_fullscreen']);
  expect(await controls.isWindowEnlarged()).toBe(false);
});

it.each([
  { state: {}, enlarged: false },
  { state: { maximized: true }, enlarged: true },
  { state: { fullscreen: true }, enlarged: true },
])('enlarged reads $state as $enlarged', async ({ state, enlarged }) => {
  const { controls } = await inShell(state);
  expect(await controls.isWindowEnlarged()).toBe(enlarged);
});

it.each<{ how: string; replies: Record<string, FakeReply>; sends: string[] }>([
  { how: 'the custom close answers', replies: {}, sends: ['handle_close_request'] },
  {
    how: 'the custom close fails, so the plain close runs',
    replies: { handle_close_request: { error: 'Command handle_close_request not found' } },
    sends: ['handle_close_request', 'plugin:window|close'],
  },
  {
    how: 'both fail, and nothing throws',
    replies: { handle_close_request: { error: 'gone' }, 'plugin:window|close': { error: 'gone' } },
    sends: ['handle_close_request', 'plugin:window|close'],
  },
])('close: $how', async ({ replies, sends }) => {
  const { controls, changes } = await inShell({}, { replies });
  await controls.closeWindow();
  expect(changes()).toEqual(sends);
});

it('minimise asks the shell once and swallows a refusal', async () => {
  const { controls, changes } = await inShell({}, { replies: { 'plugin:window|minimize': { error: 'no' } } });
  await controls.minimizeWindow();
  expect(changes()).toEqual(['plugin:window|minimize']);
});

it('a resize listener hears the shell until it unsubscribes', async () => {
  const { fake, controls } = await inShell();
  let heard = 0;
  const stop = await controls.onWindowResized(() => heard++);
  fake.emitEvent(controls.WINDOW_RESIZED_EVENT, null);
  await stop();
  fake.emitEvent(controls.WINDOW_RESIZED_EVENT, null);
  expect(heard).toBe(1);
  expect(fake.callbackIds()).toEqual([]);
});
