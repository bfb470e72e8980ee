// The Overlay tab (desktop shell only); empty until the overlay settings are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function OverlayTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`The voice overlay over your games: its look and its place on screen.`} />;
}
