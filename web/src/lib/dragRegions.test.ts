import { afterEach, expect, it } from 'vitest';
import { loadWithFakeBridge, removeBridge } from './testing/bridgeHarness';

afterEach(() => {
  document.body.innerHTML = '';
  removeBridge();
});

const AREA = `
  <div id="plain" data-drag-region><span id="plain-child">text</span></div>
  <div id="deep" data-drag-region="deep">
    <span id="deep-child">text</span>
    <button id="deep-button"><span id="deep-button-icon">x</span></button>
    <div id="blocked" data-drag-region="false"><span id="blocked-child">no</span></div>
    <div role="tab" id="deep-tab"><span id="deep-tab-label">tab</span></div>
  </div>
  <button id="button-region" data-drag-region>b</button>
  <div id="outside">out</div>`;

it.each([
  ['plain', true],
  ['plain-child', false],
  ['deep', true],
  ['deep-child', true],
  ['deep-button', false],
  ['deep-button-icon', false],
  ['blocked', false],
  ['blocked-child', false],
  ['deep-tab-label', false],
  ['button-region', false],
  ['outside', false],
])('a press on #%s drags: %s', async (id, drags) => {
  const { dragsFrom } = await import('./dragRegions');
  document.body.innerHTML = AREA;
  expect(dragsFrom(document.getElementById(id)!)).toBe(drags);
});

it('a held left press drags once it moves; a click, another button or a release first does not', async () => {
  const { fake } = await loadWithFakeBridge();
  const { installDragRegions } = await import('./dragRegions');
  document.body.innerHTML = AREA;
  const stop = installDragRegions();
  const area = document.getElementById('plain')!;
  const fire = (type: string, init: MouseEventInit) => area.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, ...init }));
  const drags = () => fake.calls.filter((call) => call.cmd === 'plugin:window|start_dragging').length;

  fire('mousedown', { button: 0, detail: 1, clientX: 10, clientY: 10 });
  fire('mousemove', { buttons: 1, clientX: 11, clientY: 11 });
  expect(drags()).toBe(0);
  fire('mousemove', { buttons: 1, clientX: 20, clientY: 10 });
  fire('mousemove', { buttons: 1, clientX: 30, clientY: 10 });
  expect(drags()).toBe(1);

  fire('mousedown', { button: 0, detail: 1, clientX: 10, clientY: 10 });
  fire('mouseup', { clientX: 10, clientY: 10 });
  fire('mousemove', { buttons: 0, clientX: 40, clientY: 10 });
  fire('mousedown', { button: 2, detail: 1, clientX: 10, clientY: 10 });
  fire('mousemove', { buttons: 2, clientX: 40, clientY: 10 });
  expect(drags()).toBe(1);

  stop();
  fire('mousedown', { button: 0, detail: 1, clientX: 10, clientY: 10 });
  fire('mousemove', { buttons: 1, clientX: 40, clientY: 10 });
  expect(drags()).toBe(1);
});

it('a double click released where it was pressed toggles maximisation; released elsewhere it does not', async () => {
  const { fake } = await loadWithFakeBridge();
  const { installDragRegions } = await import('./dragRegions');
  document.body.innerHTML = AREA;
  const stop = installDragRegions();
  const area = document.getElementById('plain')!;
  const fire = (type: string, init: MouseEventInit) => area.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, ...init }));
  for (const releasedAt of [5, 40]) {
    fire('mousedown', { button: 0, detail: 1, clientX: 5, clientY: 5 });
    fire('mouseup', { clientX: 5, clientY: 5 });
    fire('mousedown', { button: 0, detail: 2, clientX: 5, clientY: 5 });
    fire('mouseup', { clientX: releasedAt, clientY: 5 });
  }
  stop();
  expect(fake.calls.map((call) => call.cmd)).toEqual(['plugin:window|internal_toggle_maximize']);
});
