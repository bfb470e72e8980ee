// The start every store probe page shares: the web client's own session, gateway and stores,
// pointed at the run's local platform server.
import { wireSession } from '../app/wireSession';
import { bindServerAppServices, type ServerAppServices } from '../features/servers';
import { initRealtime } from '../realtime/realtime';
import { pointAtTestServer } from './testServer';

/** Application calls that show nothing and go nowhere: every confirm is accepted. */
const silentApp: ServerAppServices = {
  navigateTo: () => undefined,
  showError: () => undefined,
  showSuccess: () => undefined,
  showConfirm: async () => true,
  viewportWidth: () => window.innerWidth,
};

/** The web client's own session, gateway and stores, joined as the app joins them. */
export function bootStores(app: ServerAppServices = silentApp): void {
  pointAtTestServer();
  bindServerAppServices(app);
  wireSession();
  initRealtime(null);
}
