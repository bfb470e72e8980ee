// The My Account tab.
import { AccountForm } from '../account/AccountForm';
import type { SettingsTabProps } from './types';

export default function AccountTab({ setPageError }: SettingsTabProps) {
  return <AccountForm setPageError={setPageError} />;
}
