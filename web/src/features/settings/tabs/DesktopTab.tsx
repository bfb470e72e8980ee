// The Desktop Settings tab (desktop shell only); empty until its settings are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function DesktopTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Starting with your computer, the tray, and sharing the game you play.`} />;
}
