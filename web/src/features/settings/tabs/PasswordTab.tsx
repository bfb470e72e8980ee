// The Password & Security tab.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function PasswordTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Your password and two-factor authentication.`} />;
}
