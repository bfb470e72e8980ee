// The browser's online state, the one source every view and timer reads it from.
import { useSyncExternalStore } from 'react';

function subscribeOnline(listener: () => void): () => void {
  window.addEventListener('online', listener);
  window.addEventListener('offline', listener);
  return () => {
    window.removeEventListener('online', listener);
    window.removeEventListener('offline', listener);
  };
}

const onlineNow = () => navigator.onLine;

export function useOnline(): boolean {
  return useSyncExternalStore(subscribeOnline, onlineNow);
}
