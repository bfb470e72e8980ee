// The Timezone tab.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function TimezoneTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Your time format and time zone.`} />;
}
