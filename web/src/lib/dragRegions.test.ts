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

it('a left press drags, another button does not; a double click released in place toggles maximisation', async () => {
  const { fake } = await loadWithFakeBridge();
  const { installDragRegions } = await import('./dragRegions');
  document.body.innerHTML = AREA;
  const stop = installDragRegions();
  const area = document.getElementById('plain')!;
  const press = (init: MouseEventInit) => area.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, ...init }));
  const release = (init: MouseEventInit) => area.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, ...init }));
  press({ button: 0, detail: 1 });
  press({ button: 2, detail: 1 });
  press({ button: 0, detail: 2, clientX: 5, clientY: 5 });
  release({ clientX: 5, clientY: 5 });
  press({ button: 0, detail: 2, clientX: 5, clientY: 5 });
  release({ clientX: 40, clientY: 5 });
  stop();
  press({ button: 0, detail: 1 });
  expect(fake.calls.map((call) => call.cmd)).toEqual(['plugin:window|start_dragging', 'plugin:window|internal_toggle_maximize']);
});
