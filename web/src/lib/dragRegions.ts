// Presses on the page's drag areas move the window: a left press directly on an element marked
// `data-drag-region` ("" or "true"), or anywhere inside one marked "deep", starts a native drag;
// "false" stops an enclosing area below it. A double click released where it was pressed toggles
// maximisation, as a desktop title bar does. Presses on controls never drag.
import { invoke } from './bridge';
import { createLogger } from './logger';

const logger = createLogger('DragRegions');

const INTERACTIVE =
  'a, button, input, select, textarea, label, summary, [contenteditable=""], [contenteditable="true"], ' +
  '[role="button"], [role="link"], [role="tab"], [role="menuitem"], [role="checkbox"], [role="switch"], ' +
  '[role="option"], [role="slider"], [role="textbox"]';

/** Whether a press on `target` drags the window. */
export function dragsFrom(target: Element): boolean {
  const region = target.closest('[data-drag-region]');
  if (!region || region.matches(INTERACTIVE)) return false;
  const mode = region.getAttribute('data-drag-region') ?? '';
  if (mode === 'false') return false;
  if (target === region) return true;
  if (mode !== 'deep') return false;
  // A control between the press and its area keeps the press.
  const control = target.closest(INTERACTIVE);
  return !(control && region.contains(control));
}

function call(cmd: string): void {
  invoke(cmd).catch((error: unknown) => logger.debug(`${cmd} failed:`, error));
}

/** Listens on the document until the returned function is called. */
export function installDragRegions(doc: Document = document): () => void {
  const onDown = (event: MouseEvent) => {
    if (event.button !== 0 || !(event.target instanceof Element) || !dragsFrom(event.target)) return;
    if (event.detail === 2) {
      const { clientX, clientY } = event;
      doc.addEventListener(
        'mouseup',
        (up) => up.clientX === clientX && up.clientY === clientY && call('plugin:window|internal_toggle_maximize'),
        { once: true },
      );
      return;
    }
    event.preventDefault();
    call('plugin:window|start_dragging');
  };
  doc.addEventListener('mousedown', onDown);
  return () => doc.removeEventListener('mousedown', onDown);
}
