// App services for test pages that show no dialogs and go nowhere: every confirm is accepted.
import { bindServerAppServices } from '../handoffs';

export function bindSilentAppServices(): void {
  bindServerAppServices({
    navigateTo: () => undefined,
    showError: () => undefined,
    showSuccess: () => undefined,
    showConfirm: async () => true,
    viewportWidth: () => window.innerWidth,
  });
}
