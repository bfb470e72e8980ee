// The Voice & Video tab; empty until call devices are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function AudioVideoTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`Your microphone, speakers and camera, and how your voice is sent.`} />;
}
