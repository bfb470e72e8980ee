// The Desktop Settings tab (desktop shell only).
import { DesktopSettings } from '../desktop/DesktopSettings';
import type { SettingsTabProps } from './types';

export default function DesktopTab({ setPageError }: SettingsTabProps) {
  return <DesktopSettings setPageError={setPageError} />;
}
