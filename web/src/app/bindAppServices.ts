// Hands the app's dialogs and navigation to the stores that report through them.
import { bindServerAppServices } from '../features/servers/handoffs';
import { showConfirm, showError, showSuccess } from './services/alerts';
import { navigateTo } from './services/navigation';

export function bindAppServices(): void {
  bindServerAppServices({
    navigateTo,
    showError: (title, message) => void showError(title, message),
    showSuccess: (message) => void showSuccess(undefined, message),
    showConfirm: async ({ title, message, confirmText }) =>
      (await showConfirm(title, message, confirmText)).isConfirmed,
    viewportWidth: () => window.innerWidth,
  });
}
