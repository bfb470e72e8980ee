// The Delete Account tab.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function DeleteAccountTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Deleting your account, and what happens to your servers and messages.`} />;
}
