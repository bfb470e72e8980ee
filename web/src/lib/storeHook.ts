// The one way views read a valtio store. The store a hook hands out has a getter per field over
// the render's snapshot, and valtio tracks what a render reads: a view re-renders only when a
// field it (or its selector) read changes. Spreading the snapshot instead reads every field and
// so subscribes to all of them.
import { useSnapshot } from 'valtio';

export type StoreView<S extends object, A extends object> = Readonly<S> & A;

export interface StoreHook<S extends object, A extends object> {
  (): StoreView<S, A>;
  <T>(selector: (store: StoreView<S, A>) => T): T;
}

export function createStoreHook<S extends object, A extends object = Record<never, never>>(
  state: S,
  actions: A = {} as A,
): StoreHook<S, A> {
  function useStore<T>(selector?: (store: StoreView<S, A>) => T): StoreView<S, A> | T {
    const snapshot = useSnapshot(state) as Readonly<S>;
    const store = { ...actions } as StoreView<S, A>;
    // Keys of the live store, not of the snapshot: listing the snapshot's keys would subscribe too.
    for (const key of Object.keys(state) as (keyof S)[]) {
      Object.defineProperty(store, key, { get: () => snapshot[key], enumerable: true });
    }
    return selector ? selector(store) : store;
  }
  return useStore as StoreHook<S, A>;
}
