// The frame's mobile layout: a viewport narrower than 768 px, followed as the window resizes.
import { useSyncExternalStore } from 'react';

export const MOBILE_WIDTH = 768;

function subscribe(listener: () => void): () => void {
  window.addEventListener('resize', listener);
  return () => window.removeEventListener('resize', listener);
}

export function useIsMobile(): boolean {
  return useSyncExternalStore(subscribe, () => window.innerWidth < MOBILE_WIDTH);
}
