// What stores ask of the application above them: navigation, dialogs and the viewport. Set once by
// compose(); a store that calls it before then throws.
import { definePort } from './port';

export interface ConfirmRequest {
  title: string;
  message: string;
  confirmText: string;
}

export interface AppPort {
  navigateTo(path: string): void;
  showError(title: string, message: string): void;
  showSuccess(message: string): void;
  /** True when the user confirmed. */
  showConfirm(request: ConfirmRequest): Promise<boolean>;
  /** Viewport width in CSS pixels. */
  viewportWidth(): number;
}

export const appPort = definePort<AppPort>('App port');

/** The application's services; throws before compose() has set them. */
export function app(): AppPort {
  return appPort.get();
}
