// The Notifications tab; empty until notification preferences are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function NotificationsTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Which e-mails and notifications you receive.`} />;
}
