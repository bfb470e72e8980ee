// The Sessions tab.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function SessionsTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`The devices signed in to your account, with a way to sign each one out.`} />;
}
