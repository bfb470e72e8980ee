// The Keybinds tab; empty until keybinds are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function KeybindsTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Keyboard shortcuts, and the ones you set yourself.`} />;
}
