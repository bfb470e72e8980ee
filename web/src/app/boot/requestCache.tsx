// Where the root view provides the request cache. Only the signed-in side queries, so its client
// is built when that side joins; until then the provider stands in its place empty, and it never
// changes the tree, so nothing below remounts when the client arrives.
import { QueryClientContext, type QueryClient } from '@tanstack/react-query';
import { useEffect, useSyncExternalStore, type ReactNode } from 'react';

let client: QueryClient | undefined;
const listeners = new Set<() => void>();

/** Hands the provider its client, once, when the signed-in side joins. */
export function provideRequestCache(next: QueryClient): void {
  client = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const current = () => client;

export function RequestCacheProvider({ children }: { children: ReactNode }) {
  const provided = useSyncExternalStore(subscribe, current);
  // As the library's own provider does: the client follows focus and online state while shown.
  useEffect(() => {
    if (!provided) return;
    provided.mount();
    return () => provided.unmount();
  }, [provided]);
  return <QueryClientContext.Provider value={provided}>{children}</QueryClientContext.Provider>;
}
