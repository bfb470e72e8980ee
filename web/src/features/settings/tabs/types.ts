// What the settings page hands every tab.
export interface SettingsTabProps {
  /** Shows a text in the page's error banner; null clears it. */
  setPageError(text: string | null): void;
}
