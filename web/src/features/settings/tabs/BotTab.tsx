// The Bot Profile tab; empty until bots are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function BotTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Your bot's profile: its name, picture and how it appears to others.`} />;
}
