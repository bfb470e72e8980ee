// What the settings page needs of features above it or not built yet; compose() fills it.
import { definePort } from '../../lib/port';

export interface SettingsPorts {
  /** The global notification preferences and the notification permission, read on entering the
   * Notifications or DMs & Calls tab. */
  loadNotificationSettings(): void;
  /** Turns game detection on or off; it owns "vornel-game-detection", which the Desktop Settings
   * tab shows. */
  setActivityDetectionEnabled(enabled: boolean): void;
}

export const settingsPorts = definePort<SettingsPorts>('Settings ports');
