// The Notifications tab; empty until notification preferences are built.
import { useLingui } from '@lingui/react/macro';
import { useEffect } from 'react';
import { settingsPorts } from '../ports';
import { EmptyTab } from './EmptyTab';

export default function NotificationsTab() {
  const { t } = useLingui();
  useEffect(() => settingsPorts.get().loadNotificationSettings(), []);
  return <EmptyTab holds={t`Which e-mails and notifications you receive.`} />;
}
