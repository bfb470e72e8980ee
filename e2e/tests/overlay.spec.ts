import type { Page } from '@playwright/test';
import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { expect, test } from '../lib/fixtures';

// The overlay page against the fake bridge, its timers on Playwright's paused clock.
const OVERLAY = '/src/overlay/overlay.html';
const quiet = { value: null };
const replies = {
  show_overlay: quiet,
  set_overlay_clickthrough: quiet,
  'plugin:window|set_size': quiet,
  'plugin:window|set_always_on_top': quiet,
  'plugin:window|start_dragging': quiet,
  'plugin:window|hide': quiet,
};

async function openOverlay(page: Page) {
  await page.clock.install();
  await page.addInitScript(installFakeBridge, { replies, window: 'overlay' as const });
  await page.goto(OVERLAY);
  // The bridge check runs every 100 ms; the page listens once its calls are loaded.
  await expect
    .poll(async () => {
      await page.clock.runFor(100);
      return listened(page);
    })
    .toEqual([
      'overlay://call-state',
      'overlay://state-update',
      'overlay://media-state',
      'overlay://set-position',
    ]);
  // From here on the page's timers run only when a test moves the clock.
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
}

function listened(page: Page) {
  return page.evaluate(() =>
    window
      .__FAKE_BRIDGE__!.calls.filter((c) => c.cmd === 'plugin:event|listen')
      .map((c) => (c.args as { event: string }).event),
  );
}

function send(page: Page, event: string, payload: unknown) {
  return page.evaluate(([e, p]) => window.__FAKE_BRIDGE__!.emitEvent(e, p), [event, payload] as const);
}

function calls(page: Page, cmd: string) {
  return page.evaluate(
    (name) => window.__FAKE_BRIDGE__!.calls.filter((c) => c.cmd === name).map((c) => c.args ?? null),
    cmd,
  );
}

function clearCalls(page: Page) {
  return page.evaluate(() => window.__FAKE_BRIDGE__!.calls.splice(0));
}

const alice = { identity: 'alice-1', userId: 'u1', userName: 'Alice Liddell', isMuted: true };
const bob = { identity: 'bob-2', userName: 'Bob', avatarUrl: null };
const inCall = (participants: object[], channelName = 'Raid Night') => ({
  isInCall: true,
  participants,
  channelName,
  callType: 'server_channel',
});

const rows = (page: Page) => page.getByTestId('overlay-participant');

test('the card shows the call, its participants, speakers and media flags', async ({ page }) => {
  await openOverlay(page);
  // The window keeps the pin the page starts with, whatever a reload left behind.
  expect(await calls(page, 'plugin:window|set_always_on_top')).toEqual([{ value: true }]);

  await send(page, 'overlay://call-state', inCall([]));
  await expect(page.getByTestId('overlay-card')).toHaveCount(0);

  await send(page, 'overlay://call-state', inCall([alice, bob, { identity: 'carol-3' }, {}]));
  await expect(rows(page)).toHaveText(['AL' + 'Alice Liddell', 'B' + 'Bob', 'C' + 'carol-3', 'U' + 'Unknown']);
  await expect(page.getByText('Raid Night')).toBeAttached();
  await expect(rows(page).nth(0).locator('[data-flag="muted"]')).toBeAttached();
  await expect(rows(page).nth(0)).toHaveClass(/ov-muted/);

  await send(page, 'overlay://state-update', {
    activeSpeakers: ['bob-2'],
    activeSpeakerNames: ['Alice Liddell'],
    dominantSpeaker: 'bob-2',
  });
  await expect(rows(page).nth(0)).toHaveClass(/ov-speaking/);
  // Speaking wins over the muted dimming.
  await expect(rows(page).nth(0)).not.toHaveClass(/ov-muted/);
  await expect(rows(page).nth(1)).toHaveClass(/ov-speaking/);
  await expect(rows(page).nth(2)).not.toHaveClass(/ov-speaking/);

  await send(page, 'overlay://media-state', { identity: 'alice-1', isMuted: false });
  await send(page, 'overlay://media-state', { identity: 'alice-1', isCameraOn: true });
  await send(page, 'overlay://media-state', { identity: 'bob-2', isScreenSharing: true });
  await expect(rows(page).nth(0).locator('[data-flag="muted"]')).toHaveCount(0);
  await expect(rows(page).nth(0).locator('[data-flag="camera"]')).toBeAttached();
  await expect(rows(page).nth(1).locator('[data-flag="screen"]')).toBeAttached();

  // A later call state does not bring the muted flag back while the media state holds it.
  await send(page, 'overlay://call-state', inCall([{ ...alice, isDeafened: true }, bob]));
  await expect(rows(page)).toHaveCount(2);
  await expect(rows(page).nth(0).locator('[data-flag="muted"]')).toHaveCount(0);
  await expect(rows(page).nth(0).locator('[data-flag="deafened"]')).toBeAttached();

  await send(page, 'overlay://call-state', { isInCall: false, participants: [], channelName: '', callType: '' });
  await expect(page.getByTestId('overlay-card')).toHaveCount(0);
});

test('an empty overlay lets clicks through; the card takes them', async ({ page }) => {
  await openOverlay(page);
  await expect.poll(() => calls(page, 'set_overlay_clickthrough')).toEqual([{ ignore: true }]);
  await send(page, 'overlay://call-state', inCall([alice]));
  await expect.poll(() => calls(page, 'set_overlay_clickthrough')).toEqual([{ ignore: true }, { ignore: false }]);
  await send(page, 'overlay://call-state', inCall([]));
  await expect
    .poll(() => calls(page, 'set_overlay_clickthrough'))
    .toEqual([{ ignore: true }, { ignore: false }, { ignore: true }]);
});

test('the window follows the card: sized to it, then put back into its corner', async ({ page }) => {
  await openOverlay(page);
  await send(page, 'overlay://call-state', inCall([alice]));
  const card = page.getByTestId('overlay-card');
  await expect(card).toBeVisible();
  // The card's first showing anchors at once, in the default corner.
  await expect.poll(() => calls(page, 'show_overlay')).toEqual([{ position: 'top-right' }]);
  const box = (await card.boundingBox())!;
  await expect
    .poll(() => calls(page, 'plugin:window|set_size'))
    .toEqual([{ width: Math.ceil(box.width) + 12, height: Math.ceil(box.height) + 12 }]);
  await page.clock.runFor(260);
  await expect.poll(() => calls(page, 'show_overlay')).toHaveLength(2);

  // A shrink waits 300 ms and then re-anchors.
  await clearCalls(page);
  await page.addStyleTag({ content: '.ov-card { width: 200px !important; }' });
  await page.clock.runFor(100);
  expect(await calls(page, 'plugin:window|set_size')).toEqual([]);
  await page.clock.runFor(250);
  await expect.poll(async () => (await calls(page, 'plugin:window|set_size')).length).toBe(1);
  await page.clock.runFor(260);
  await expect.poll(() => calls(page, 'show_overlay')).toEqual([{ position: 'top-right' }]);

  // Within 4 px nothing is resized.
  await clearCalls(page);
  await page.addStyleTag({ content: '.ov-card { width: 203px !important; }' });
  await page.clock.runFor(600);
  expect(await calls(page, 'plugin:window|set_size')).toEqual([]);

  // The corner the shell announces is where the card sits and what later re-anchors ask for.
  await send(page, 'overlay://set-position', 'bottom-left');
  await expect(page.locator('.ov-viewport')).toHaveClass(/ov-bottom-left/);
  const viewport = page.viewportSize()!;
  await expect
    .poll(async () => {
      const b = (await card.boundingBox())!;
      return [b.x, Math.round(b.y + b.height)];
    })
    .toEqual([4, viewport.height - 4]);
  await expect.poll(() => calls(page, 'show_overlay')).toEqual([{ position: 'bottom-left' }]);
  await clearCalls(page);
  await send(page, 'overlay://call-state', inCall([alice, bob]));
  await expect(rows(page)).toHaveCount(2);
  // The growth is seen by a resize observer some frames after the rows; its re-anchor timer
  // starts then, so the clock moves only once the window was resized.
  await expect.poll(async () => (await calls(page, 'plugin:window|set_size')).length).toBe(1);
  await page.clock.runFor(260);
  await expect.poll(() => calls(page, 'show_overlay')).toEqual([{ position: 'bottom-left' }]);
});

test('after the user hid it, re-anchoring leaves it hidden until a new call', async ({ page }) => {
  await openOverlay(page);
  await send(page, 'overlay://call-state', inCall([alice]));
  await expect(page.getByTestId('overlay-card')).toBeVisible();
  await page.clock.runFor(260);
  await page.getByTestId('overlay-card').hover();
  await page.getByTitle('Hide overlay').click();
  await expect.poll(() => calls(page, 'plugin:window|hide')).toHaveLength(1);

  await clearCalls(page);
  await send(page, 'overlay://call-state', inCall([alice, bob]));
  await expect.poll(async () => (await calls(page, 'plugin:window|set_size')).length).toBe(1);
  await page.clock.runFor(600);
  expect(await calls(page, 'show_overlay')).toEqual([]);

  // The call ends and a new one starts: the card's first showing anchors again.
  await send(page, 'overlay://call-state', { isInCall: false, participants: [], channelName: '', callType: '' });
  await send(page, 'overlay://call-state', inCall([bob], 'Next'));
  await expect.poll(() => calls(page, 'show_overlay')).toEqual([{ position: 'top-right' }]);
});

test('another page placing the overlay ends the user\'s hiding', async ({ page }) => {
  await openOverlay(page);
  await send(page, 'overlay://call-state', inCall([alice]));
  await page.getByTestId('overlay-card').hover();
  await page.getByTitle('Hide overlay').click();
  await clearCalls(page);
  await send(page, 'overlay://set-position', 'top-left');
  await expect.poll(() => calls(page, 'show_overlay')).toEqual([{ position: 'top-left' }]);
});

test('the pin button unpins and pins once the shell accepts', async ({ page }) => {
  await openOverlay(page);
  await send(page, 'overlay://call-state', inCall([alice]));
  await page.getByTestId('overlay-card').hover();
  await page.getByTitle('Unpin from top').click();
  await expect(page.getByTitle('Pin on top')).toBeAttached();
  await page.getByTitle('Pin on top').click();
  await expect(page.getByTitle('Unpin from top')).toBeAttached();
  expect(await calls(page, 'plugin:window|set_always_on_top')).toEqual([
    { value: true },
    { value: false },
    { value: true },
  ]);
  await page.getByText('Raid Night').dispatchEvent('mousedown', { button: 0 });
  await expect.poll(() => calls(page, 'plugin:window|start_dragging')).toHaveLength(1);
});

test('a corner name the shell does not know puts the card bottom-right, as the shell does', async ({ page }) => {
  await openOverlay(page);
  await send(page, 'overlay://call-state', inCall([alice]));
  await send(page, 'overlay://set-position', 'Top-Left');
  await expect(page.locator('.ov-viewport')).toHaveClass(/ov-bottom-right/);
  await expect.poll(() => calls(page, 'show_overlay')).toContainEqual({ position: 'Top-Left' });
});

test('the window shown again by another page re-anchors again', async ({ page }) => {
  await openOverlay(page);
  await send(page, 'overlay://call-state', inCall([alice]));
  await page.getByTestId('overlay-card').hover();
  await page.getByTitle('Hide overlay').click();
  await clearCalls(page);
  // What the engine reports when the shell maps the window again.
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await send(page, 'overlay://call-state', inCall([alice, bob]));
  await expect.poll(async () => (await calls(page, 'plugin:window|set_size')).length).toBe(1);
  await page.clock.runFor(260);
  await expect.poll(() => calls(page, 'show_overlay')).toEqual([{ position: 'top-right' }]);
});
