// The DMs & Calls tab; empty until its privacy settings are built.
import { useLingui } from '@lingui/react/macro';
import { useEffect } from 'react';
import { settingsPorts } from '../ports';
import { EmptyTab } from './EmptyTab';

export default function DmsTab() {
  const { t } = useLingui();
  useEffect(() => settingsPorts.get().loadNotificationSettings(), []);
  return <EmptyTab holds={t`Who can send you direct messages and call you.`} />;
}
