// An application for tests and test pages that shows no dialogs and goes nowhere: every confirm
// is accepted.
import type { AppPort } from '../appPort';

export function silentAppPort(): AppPort {
  return {
    navigateTo: () => undefined,
    showError: () => undefined,
    showSuccess: () => undefined,
    showConfirm: async () => true,
    viewportWidth: () => window.innerWidth,
  };
}
