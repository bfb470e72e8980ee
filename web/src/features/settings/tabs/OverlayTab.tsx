// The Overlay tab (desktop shell only).
import { OverlaySettings } from '../desktop/OverlaySettings';

export default function OverlayTab() {
  return <OverlaySettings />;
}
