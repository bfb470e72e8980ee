// Whether a touch screen's on-screen keyboard is open: the window is more than 150 px taller
// than the visual viewport. The base height is read again 300 ms after an orientation change.
import { useEffect, useState } from 'react';
import { clock } from '../../lib/clock';

const KEYBOARD_PX = 150;
const ORIENTATION_SETTLE_MS = 300;

export function keyboardOpen(windowHeight: number, viewportHeight: number): boolean {
  return windowHeight - viewportHeight > KEYBOARD_PX;
}

export function useKeyboardOpen(): boolean {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const viewport = window.visualViewport;
    if (!viewport || !window.matchMedia?.('(pointer: coarse)').matches) return;
    let base = window.innerHeight;
    const check = () => setOpen(keyboardOpen(base, viewport.height));
    const turned = () =>
      clock.setTimeout(() => {
        base = window.innerHeight;
        check();
      }, ORIENTATION_SETTLE_MS);
    viewport.addEventListener('resize', check);
    window.addEventListener('orientationchange', turned);
    return () => {
      viewport.removeEventListener('resize', check);
      window.removeEventListener('orientationchange', turned);
    };
  }, []);
  return open;
}
