// The DMs & Calls tab; empty until its privacy settings are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function DmsTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Who can send you direct messages and call you.`} />;
}
