import { useEffect } from 'react';

const MOBILE_WIDTH = 768;
const VIEWPORT = 'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no, viewport-fit=cover';

export function isMobileViewport(): boolean {
  return window.innerWidth < MOBILE_WIDTH || /Android|iPhone|iPad|iPod|Mobile/i.test(navigator.userAgent);
}

/** Keeps "--vh" at 1 % of the window height and "--app-height" right for touch browsers. */
export function useViewport(): void {
  useEffect(() => {
    const root = document.documentElement;
    const touch = 'ontouchstart' in window || navigator.maxTouchPoints > 0;
    root.style.setProperty('--app-height', touch ? '-webkit-fill-available' : '100vh');
    const update = () => root.style.setProperty('--vh', `${window.innerHeight * 0.01}px`);
    update();
    let meta = document.querySelector<HTMLMetaElement>('meta[name="viewport"]');
    if (!meta) {
      meta = document.createElement('meta');
      meta.name = 'viewport';
      document.head.append(meta);
    }
    meta.content = VIEWPORT;
    window.addEventListener('resize', update);
    window.addEventListener('orientationchange', update);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('orientationchange', update);
    };
  }, []);
}
