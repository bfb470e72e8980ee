// The one start of the test pages that run the stores: the client's own compose(), pointed at the
// server under test (?api=<base>, ?rt=<address>), with dialogs and navigation that the page may
// record instead of showing.
import type { AppPort } from '../../lib/appPort';
import { pointAtTestServerFromQuery } from '../../lib/testing/probeServer';
import { silentAppPort } from '../../lib/testing/silentApp';
import { compose, type Composition } from '../composition';

export function bootProbe(app: Partial<AppPort> = {}): Composition {
  pointAtTestServerFromQuery();
  return compose({ queryClient: null, app: { ...silentAppPort(), ...app } });
}
