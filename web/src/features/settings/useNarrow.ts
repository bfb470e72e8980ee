// The settings page's phone layout: a viewport narrower than 768 px, followed as the window resizes.
import { useSyncExternalStore } from 'react';

const NARROW_WIDTH = 768;

function subscribe(listener: () => void): () => void {
  window.addEventListener('resize', listener);
  return () => window.removeEventListener('resize', listener);
}

export function useNarrow(): boolean {
  return useSyncExternalStore(subscribe, () => window.innerWidth < NARROW_WIDTH);
}
