// The one start of the test pages that run the stores: the client's own compose(), pointed at the
// server under test (?api=<base>, ?rt=<address>), with dialogs and navigation that the page may
// record instead of showing.
import { compose, type Composition, type CompositionOptions } from '../app/composition';
import * as signedIn from '../app/signedInParts';
import { permissionSession } from '../features/permissions';
import type { AppPort } from '../lib/appPort';
import { silentAppPort } from '../lib/testing/silentApp';
import { pointAtTestServer } from './testServer';

export function bootProbe(
  app: Partial<AppPort> = {},
  extra: Pick<CompositionOptions, 'createRoom'> = {},
): Composition {
  pointAtTestServer();
  return compose({ queryClient: null, app: { ...silentAppPort(), ...app }, signedIn, ...extra });
}

/** Runs `work` with the permission store computing for `userId`, as a benchmark needs. */
export function asStandInUser(userId: string, work: () => void): void {
  const signedIn = permissionSession.get();
  permissionSession.set(() => userId);
  try {
    work();
  } finally {
    permissionSession.set(signedIn);
  }
}
