// Presses on the page's drag areas move the window: a left press directly on an element marked
// `data-drag-region` ("" or "true"), or anywhere inside one marked "deep", starts a native drag
// once the pointer moves; "false" stops an enclosing area below it. A double click released where
// it was pressed toggles maximisation, as a desktop title bar does. Presses on controls never drag.
//
// The drag waits for the first move because the window manager keeps the pointer while it moves
// the window: a drag begun on the press would swallow the second click of a double click.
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

/** Past this many pixels from the press, a held press becomes a drag. */
const DRAG_THRESHOLD = 3;

/** Listens on the document until the returned function is called. */
export function installDragRegions(doc: Document = document): () => void {
  let pressed: { x: number; y: number } | null = null;
  const onDown = (event: MouseEvent) => {
    pressed = null;
    if (event.button !== 0 || !(event.target instanceof Element) || !dragsFrom(event.target)) return;
    event.preventDefault();
    const { clientX, clientY } = event;
    if (event.detail === 2) {
      doc.addEventListener(
        'mouseup',
        (up) => up.clientX === clientX && up.clientY === clientY && call('plugin:window|internal_toggle_maximize'),
        { once: true },
      );
      return;
    }
    pressed = { x: clientX, y: clientY };
  };
  const onMove = (event: MouseEvent) => {
    if (!pressed) return;
    if ((event.buttons & 1) === 0) {
      pressed = null;
      return;
    }
    if (Math.hypot(event.clientX - pressed.x, event.clientY - pressed.y) < DRAG_THRESHOLD) return;
    pressed = null;
    call('plugin:window|start_dragging');
  };
  const onUp = () => {
    pressed = null;
  };
  doc.addEventListener('mousedown', onDown);
  doc.addEventListener('mousemove', onMove);
  doc.addEventListener('mouseup', onUp);
  return () => {
    doc.removeEventListener('mousedown', onDown);
    doc.removeEventListener('mousemove', onMove);
    doc.removeEventListener('mouseup', onUp);
  };
}
