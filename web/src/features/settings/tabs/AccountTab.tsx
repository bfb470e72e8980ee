// The My Account tab.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function AccountTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Your profile: name, picture, banner, about me and links.`} />;
}
